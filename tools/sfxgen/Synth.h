// The small synthesiser behind the demo's sounds and music: tones with an oscillator, an
// envelope, a pitch slide and a filter, mixed into float buffers, and the text recipes
// that describe them. Rendering draws no outside randomness: noise comes from a seed in
// the recipe, so the same recipe always gives the same samples.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace synth {

enum class Wave { Sine, Square, Saw, Triangle, Noise };

// One sounding tone. Times are in seconds, frequencies in Hz.
struct Tone {
    Wave wave = Wave::Sine;
    double start = 0;     // offset in the mix
    double length = 0.1;  // held time; the release follows it
    double freq = 440;
    double to = 0;     // end frequency of the slide; 0 = no slide
    double slide = 0;  // slide time; 0 = the held time
    double volume = 0.5;
    double attack = 0.005;
    double decay = 0.05;
    double sustain = 1.0;  // level held after the decay
    double release = 0.05;
    double duty = 0.5;     // square waves: the high part of a period
    double vibrato = 0;    // vibrato rate
    double depth = 0;      // vibrato depth in semitones
    double filter = 1.0;   // one-pole low-pass coefficient, 1 = open
    double pan = 0;        // -1 left .. 1 right (stereo mixes only)
    double gate = 0.9;     // music: share of a note's time that it is held
    double transpose = 0;  // music: semitones added to every note
};

// A mix of interleaved float samples; channels is 1 or 2.
struct Mix {
    int rate = 22050;
    int channels = 1;
    std::vector<float> samples;

    size_t Frames() const { return samples.size() / static_cast<size_t>(channels); }
};

// Adds the tone to the mix, which grows to hold it. With wrap set the mix keeps its
// size and what passes its end sounds again from its start (seamless loops).
void AddTone(Mix& mix, const Tone& tone, uint32_t seed, bool wrap = false);

// Scales the mix by gain and clips it to [-1, 1].
void Finish(Mix& mix, double gain);

// 16-bit PCM WAV file bytes.
std::vector<uint8_t> EncodeWav(const Mix& mix);

// A recipe line cut into its first word and its key=value settings.
struct Line {
    int number = 0;
    std::string word;
    std::vector<std::string> args;  // plain words after the first
    std::vector<std::pair<std::string, std::string>> settings;
};

struct Error {
    int line = 0;
    std::string message;
};

// Cuts recipe text into lines; a word starting with '#' starts a comment, blank lines
// are dropped.
std::vector<Line> SplitLines(const std::string& text);

// Applies "key=value" to a tone; false with a message for an unknown key or a bad value.
bool ApplySetting(Tone& tone, const std::string& key, const std::string& value, std::string& message);

// Reads a number; false unless the whole text is one finite number.
bool ParseNumber(const std::string& text, double& out);

// A sound effect recipe:
//   rate 22050 | seed 7 | gain 0.8
//   voice wave=square start=0 length=0.1 freq=440 to=880 volume=0.4 ...
bool RenderSfx(const std::string& text, Mix& out, Error& error);

// A tune recipe:
//   tempo 120 | rate 44100 | gain 0.8 | seed 1
//   instrument NAME key=value...        (a tone's settings)
//   play NAME NOTE:BEATS ...             (C4:1, F#3:0.5, C4+E4:2 a chord, R:1 a rest)
// Each instrument's part repeats to fill the longest part; the tune loops seamlessly.
bool RenderTune(const std::string& text, Mix& out, double& quality, Error& error);

// Whole-file helpers of the generators. WriteFile writes beside the target and renames,
// so a failed run never leaves half a file for the build to pack.
bool ReadFile(const std::string& path, std::string& text);
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

// "path:line: message" (or "path: message" for the whole recipe).
std::string Describe(const std::string& path, const Error& error);

}  // namespace synth
