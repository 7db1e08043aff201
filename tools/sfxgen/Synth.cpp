/*
 * Turns text recipes into sample buffers and those into WAV bytes. A recipe is cut into lines, the
 * shared settings are taken out first, and RenderSfx or RenderTune turns the remaining lines into
 * tones. AddTone sums each tone into one float mix, where values may pass 1; Finish then scales
 * and clips once, and EncodeWav relies on that range. Errors carry the recipe line, or 0 when the
 * recipe as a whole is wrong, and the caller's mix is replaced only on success.
 */
#include "Synth.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace synth {

namespace {

constexpr double kPi = 3.14159265358979323846;

// xorshift32: a fixed generator of our own, so noise is the same everywhere.
struct Noise {
    uint32_t state;
    // Unsigned arithmetic wraps by definition, so a seed gives the same state on each platform.
    // The multiplication moves neighbouring seeds far apart.
    explicit Noise(uint32_t seed) : state(seed * 2654435761u + 0x9E3779B9u)
    {
        // Zero is the one state xorshift cannot leave: each later value would be zero and the
        // noise a constant -1.
        if (state == 0)
            state = 1;
    }
    double Next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // The state runs from 1 to 4294967295, so the result stays strictly between -1 and 1;
        // 2147483648 gives 0.
        return static_cast<double>(state) / 2147483648.0 - 1.0;
    }
};

// Softens the jump of a band-limited edge at phase t (increment dt), to keep square and
// saw waves from aliasing into a harsh buzz at low sample rates.
double PolyBlep(double t, double dt)
{
    // Just after the edge the correction runs from -1 up to 0, just before it from 0 up to 1. For
    // the saw this makes both sides of the jump meet at 0: -1 + 1 after it, 1 - 1 before it. The
    // two zones stay apart only while dt is at most 0.5, which AddTone ensures.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// The level at t seconds after the tone began. The release starts from the level reached when the
// held time ended, so a short tone does not jump. With attack 0.1, length 0.05 and release 0.05,
// the level at 0.075 is 0.5 * 0.5 = 0.25.
double Envelope(const Tone& tone, double t)
{
    auto held = [&tone](double u) {
        // With an attack of 0 this test fails for u = 0 and up, so the division is not reached; a
        // decay of 0 works the same way below.
        if (u < tone.attack)
            return u / tone.attack;
        if (u < tone.attack + tone.decay)
            return 1.0 - (1.0 - tone.sustain) * (u - tone.attack) / tone.decay;
        return tone.sustain;
    };
    if (t < tone.length)
        return held(t);
    // A release of 0 ends the tone at once and must not reach the division.
    if (tone.release <= 0)
        return 0.0;
    const double r = (t - tone.length) / tone.release;
    return r >= 1.0 ? 0.0 : held(tone.length) * (1.0 - r);
}

bool Between(double v, double lo, double hi)
{
    return v >= lo && v <= hi;
}

}  // namespace

// Runs one oscillator sample by sample through the filter, volume, envelope and pan, and adds the
// result to what the mix already holds.
void AddTone(Mix& mix, const Tone& tone, uint32_t seed, bool wrap)
{
    const double rate = mix.rate;
    const size_t first = static_cast<size_t>(std::llround(tone.start * rate));
    const size_t count = static_cast<size_t>(std::llround((tone.length + tone.release) * rate));
    const size_t ch = static_cast<size_t>(mix.channels);
    // The mix only grows, and new frames are silent, so tones may be added in any order. Sizes
    // count single samples, hence the factor ch.
    if (!wrap && (first + count) * ch > mix.samples.size())
        mix.samples.resize((first + count) * ch, 0.0f);
    const size_t frames = mix.Frames();
    // An empty mix must stop here, because the frame index below is taken modulo frames.
    if (frames == 0)
        return;

    const double slide = tone.slide > 0 ? tone.slide : tone.length;
    // Panning lowers the far side and leaves the near side full: pan 0.5 gives left 0.5 and right
    // 1. A centred tone plays at full level on both sides.
    const double left = mix.channels == 2 ? std::min(1.0, 1.0 - tone.pan) : 1.0;
    const double right = std::min(1.0, 1.0 + tone.pan);
    Noise noise(seed);
    double phase = 0, held = noise.Next(), low = 0;
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / rate;
        // When slide time and held time are both 0, the slide counts as finished instead of
        // dividing by 0.
        const double along = slide > 0 ? std::min(t / slide, 1.0) : 1.0;
        // The slide multiplies by equal ratios in equal times, which the ear hears as a steady
        // glide: from 440 to 880 the halfway point is about 622 Hz, six semitones up. After the
        // slide the pitch stays at its end.
        double f = tone.to > 0 ? tone.freq * std::pow(tone.to / tone.freq, along) : tone.freq;
        // Depth is in semitones, so depth 12 swings the pitch between half and double.
        if (tone.vibrato > 0 && tone.depth != 0)
            f *= std::pow(2.0, tone.depth / 12.0 * std::sin(2 * kPi * tone.vibrato * t));
        // The cap keeps the two correction zones of PolyBlep from overlapping; phase itself
        // advances by the uncapped step.
        const double dt = std::min(f / rate, 0.5);
        double v = 0;
        switch (tone.wave) {
        case Wave::Sine:
            v = std::sin(2 * kPi * phase);
            break;
        case Wave::Square:
            // The wave rises at phase 0 and falls at phase duty. The second correction shifts the
            // phase so that the fall lies at 0, and is subtracted because that jump goes down.
            v = (phase < tone.duty ? 1.0 : -1.0) + PolyBlep(phase, dt) -
                PolyBlep(std::fmod(phase + 1.0 - tone.duty, 1.0), dt);
            break;
        case Wave::Saw:
            v = 2.0 * phase - 1.0 - PolyBlep(phase, dt);
            break;
        case Wave::Triangle:
            // Runs from -1 at phase 0 to 1 at phase 0.5 and back. It has corners but no jumps, so
            // it takes no edge correction.
            v = 1.0 - 4.0 * std::fabs(phase - 0.5);
            break;
        case Wave::Noise:
            // One random value is held for a whole period, so freq sets how coarse the noise is:
            // 2205 Hz at rate 22050 keeps each value for about 10 samples.
            v = held;
            break;
        }
        // Phase is summed step by step rather than computed from t, so slides and vibrato bend the
        // wave without breaking it.
        phase += f / rate;
        if (phase >= 1.0) {
            // floor rather than a plain 1, because a step can span several periods: 96000 Hz at
            // rate 8000 advances by 12.
            phase -= std::floor(phase);
            if (tone.wave == Wave::Noise)
                held = noise.Next();
        }
        // Moves low towards v by the share filter. At 1 it follows v exactly; at 0.5 a steady
        // input of 1 gives 0.5, then 0.75. Filtering before the envelope lets the release still
        // end in silence.
        low += tone.filter * (v - low);
        const double s = low * tone.volume * Envelope(tone, t);
        // With wrap, a tone starting at frame 990 of 1000 puts its sample 15 into frame 5, and a
        // tone longer than the mix goes round again.
        const size_t frame = (first + i) % frames;
        if (!wrap && first + i >= frames)
            break;
        mix.samples[frame * ch] += static_cast<float>(s * left);
        if (ch == 2)
            mix.samples[frame * ch + 1] += static_cast<float>(s * right);
    }
}

void Finish(Mix& mix, double gain)
{
    // Must run after the last AddTone: clipping earlier would distort sums that a later tone or
    // the gain could bring back into range.
    for (float& s : mix.samples)
        s = static_cast<float>(std::clamp(s * gain, -1.0, 1.0));
}

std::vector<uint8_t> EncodeWav(const Mix& mix)
{
    std::vector<uint8_t> out;
    auto put32 = [&out](uint32_t v) {
        // Shifting writes the low byte first whatever the byte order of the machine.
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto put16 = [&out](uint32_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto tag = [&out](const char* t) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(t[i]));
    };
    // Two bytes a sample; samples already counts both channels of a stereo mix.
    const uint32_t dataSize = static_cast<uint32_t>(mix.samples.size() * 2);
    out.reserve(44 + dataSize);
    const uint32_t ch = static_cast<uint32_t>(mix.channels);
    const uint32_t rate = static_cast<uint32_t>(mix.rate);
    tag("RIFF");
    // The size field leaves out itself and the tag before it: 44 header bytes less 8 is 36.
    put32(36 + dataSize);
    tag("WAVE");
    tag("fmt ");
    put32(16);
    put16(1);  // PCM
    put16(ch);
    put32(rate);
    put32(rate * ch * 2);
    put16(ch * 2);
    put16(16);
    tag("data");
    put32(dataSize);
    // Expects samples within [-1, 1], as Finish leaves them. The factor 32767 maps both ends
    // symmetrically, to 32767 and -32767, so the 16-bit cast cannot overflow.
    for (float s : mix.samples)
        put16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(s * 32767.0))));
    return out;
}

std::vector<Line> SplitLines(const std::string& text)
{
    std::vector<Line> lines;
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        // Counts blank and comment lines too, so error messages match the line numbers an editor
        // shows.
        ++number;
        // '#' opens a comment at the start of a word only, so sharps (F#4) stay notes.
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '#' && (i == 0 || std::isspace(static_cast<unsigned char>(raw[i - 1])))) {
                raw.erase(i);
                break;
            }
        }
        // Reading by words also drops the carriage return of a Windows line ending.
        std::istringstream words(raw);
        Line line;
        line.number = number;
        std::string w;
        while (words >> w) {
            if (line.word.empty()) {
                line.word = w;
                continue;
            }
            // Only the first '=' splits, so a=b=c gives key a and value b=c.
            const size_t eq = w.find('=');
            if (eq == std::string::npos)
                line.args.push_back(w);
            else
                line.settings.emplace_back(w.substr(0, eq), w.substr(eq + 1));
        }
        if (!line.word.empty())
            lines.push_back(std::move(line));
    }
    return lines;
}

bool ParseNumber(const std::string& text, double& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    // out is overwritten even when the text is then refused, so callers must not use it after a
    // false result.
    out = std::strtod(text.c_str(), &end);
    // Stopping short of the end refuses text such as 12x; isfinite refuses inf, nan and
    // overflowing values such as 1e999.
    return end == text.c_str() + text.size() && std::isfinite(out);
}

bool ApplySetting(Tone& tone, const std::string& key, const std::string& value, std::string& message)
{
    if (key == "wave") {
        static const std::map<std::string, Wave> waves = {{"sine", Wave::Sine},
                                                          {"square", Wave::Square},
                                                          {"saw", Wave::Saw},
                                                          {"triangle", Wave::Triangle},
                                                          {"noise", Wave::Noise}};
        const auto it = waves.find(value);
        if (it == waves.end()) {
            message = "unknown wave '" + value + "' (sine, square, saw, triangle, noise)";
            return false;
        }
        tone.wave = it->second;
        return true;
    }
    struct Field {
        // A pointer to member lets one range check and one assignment serve each numeric setting;
        // a new one needs only a row in the table.
        double Tone::*member;
        double lo, hi;
    };
    // Some lower limits protect the rendering: freq is a divisor in slides, a filter of 0 would
    // never let sound through, and duty must leave room for both halves of the wave. As to starts
    // at 1, "no slide" is written by leaving it out.
    static const std::map<std::string, Field> fields = {
        {"start", {&Tone::start, 0, 600}},
        {"length", {&Tone::length, 0, 600}},
        {"freq", {&Tone::freq, 1, 96000}},
        {"to", {&Tone::to, 1, 96000}},
        {"slide", {&Tone::slide, 0, 600}},
        {"volume", {&Tone::volume, 0, 4}},
        {"attack", {&Tone::attack, 0, 60}},
        {"decay", {&Tone::decay, 0, 60}},
        {"sustain", {&Tone::sustain, 0, 1}},
        {"release", {&Tone::release, 0, 60}},
        {"duty", {&Tone::duty, 0.01, 0.99}},
        {"vibrato", {&Tone::vibrato, 0, 100}},
        {"depth", {&Tone::depth, -24, 24}},
        {"filter", {&Tone::filter, 0.001, 1}},
        {"pan", {&Tone::pan, -1, 1}},
        {"gate", {&Tone::gate, 0.01, 1}},
        {"transpose", {&Tone::transpose, -48, 48}},
    };
    const auto it = fields.find(key);
    if (it == fields.end()) {
        message = "unknown setting '" + key + "'";
        return false;
    }
    double v = 0;
    if (!ParseNumber(value, v) || !Between(v, it->second.lo, it->second.hi)) {
        std::ostringstream m;
        m << key << " wants a number from " << it->second.lo << " to " << it->second.hi << ", not '" << value << "'";
        message = m.str();
        return false;
    }
    tone.*(it->second.member) = v;
    return true;
}

namespace {

// The settings every recipe shares; true when the line was one of them.
bool GlobalSetting(const Line& line, Mix& mix, double& gain, uint32_t& seed, Error& error, bool& failed)
{
    struct Range {
        double lo, hi;
    };
    // The limits also keep the casts below in range; a double holds each 32-bit seed exactly.
    static const std::map<std::string, Range> ranges = {
        {"rate", {8000, 96000}}, {"gain", {0, 16}}, {"seed", {0, 4294967295.0}}};
    const auto it = ranges.find(line.word);
    if (it == ranges.end())
        return false;
    double v = 0;
    if (line.args.size() != 1 || !line.settings.empty() || !ParseNumber(line.args[0], v) ||
        !Between(v, it->second.lo, it->second.hi)) {
        std::ostringstream m;
        m << line.word << " wants one number from " << it->second.lo << " to " << it->second.hi;
        error = {line.number, m.str()};
        // Returning true with failed set tells ReadGlobals that the line was a shared setting but
        // a bad one, so it stops instead of passing the line on.
        failed = true;
        return true;
    }
    if (line.word == "rate")
        mix.rate = static_cast<int>(v);
    else if (line.word == "gain")
        gain = v;
    else
        seed = static_cast<uint32_t>(v);
    return true;
}

// Reads the recipe's lines, takes the shared settings from them and leaves the others,
// which the recipe itself understands, in rest.
bool ReadGlobals(const std::string& text, Mix& mix, double& gain, uint32_t& seed, Error& error, std::vector<Line>& rest)
{
    // All lines are read before anything is rendered, so a rate or seed on the last line still
    // applies to the whole recipe, and a repeated one overrides the earlier.
    for (Line& line : SplitLines(text)) {
        bool failed = false;
        if (!GlobalSetting(line, mix, gain, seed, error, failed))
            rest.push_back(std::move(line));
        else if (failed)
            return false;
    }
    return true;
}

// Settings are applied in written order, so a repeated key takes its last value. On failure the
// tone is left half set, and both callers drop it.
bool ApplyAll(Tone& tone, const Line& line, Error& error)
{
    for (const auto& [key, value] : line.settings) {
        std::string message;
        if (!ApplySetting(tone, key, value, message)) {
            error = {line.number, message};
            return false;
        }
    }
    return true;
}

// A note name such as C4, F#3 or Bb5 as a frequency (A4 = 440 Hz).
bool NoteFrequency(const std::string& name, double& hz)
{
    static const int semitones[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'G')
        return false;
    int note = semitones[name[0] - 'A'];
    size_t i = 1;
    if (name[i] == '#' || name[i] == 'b') {
        // The accidental may cross an octave: Cb4 becomes 59, the same key as B3.
        note += name[i] == '#' ? 1 : -1;
        ++i;
    }
    // Exactly one digit must remain. The length is tested first, so a bare C# fails before the
    // digit is read.
    if (i + 1 != name.size() || name[i] < '0' || name[i] > '8')
        return false;
    // C4 gives 12 * 5 + 0 = 60 and A4 gives 60 + 9 = 69, the reference for 440 Hz.
    const int midi = 12 * (name[i] - '0' + 1) + note;
    hz = 440.0 * std::pow(2.0, (midi - 69) / 12.0);
    return true;
}

struct Note {
    std::vector<double> freqs;  // empty for a rest
    double beats = 0;
};

// An instrument with its notes. beats is the sum over one pass of the notes, and line is where the
// instrument was defined, kept for the length error that can only be found after reading the whole
// recipe.
struct Part {
    Tone tone;
    int line = 0;
    std::vector<Note> notes;
    double beats = 0;
};

// Cuts a token at its colon: C4+E4:2 gives two frequencies and 2 beats.
bool ParseNote(const std::string& token, Note& note, std::string& message)
{
    const size_t colon = token.find(':');
    if (colon == std::string::npos || !ParseNumber(token.substr(colon + 1), note.beats) || note.beats <= 0 ||
        note.beats > 64) {
        message = "note '" + token + "' wants NOTE:BEATS, beats from 0 to 64";
        return false;
    }
    const std::string pitch = token.substr(0, colon);
    // A rest keeps freqs empty, so it moves time forward in RenderTune without adding a tone.
    if (pitch == "R")
        return true;
    std::istringstream chord(pitch);
    std::string one;
    while (std::getline(chord, one, '+')) {
        double hz = 0;
        if (!NoteFrequency(one, hz)) {
            message = "unknown note '" + one + "' (C0 to B8, with # or b)";
            return false;
        }
        note.freqs.push_back(hz);
    }
    return true;
}

}  // namespace

bool RenderSfx(const std::string& text, Mix& out, Error& error)
{
    Mix mix;
    double gain = 1.0;
    uint32_t seed = 1;
    std::vector<Tone> voices;
    std::vector<Line> lines;
    if (!ReadGlobals(text, mix, gain, seed, error, lines))
        return false;
    for (const Line& line : lines) {
        if (line.word != "voice") {
            error = {line.number, "unknown line '" + line.word + "' (rate, seed, gain, voice)"};
            return false;
        }
        if (!line.args.empty()) {
            error = {line.number, "voice takes key=value settings, not '" + line.args[0] + "'"};
            return false;
        }
        Tone tone;
        if (!ApplyAll(tone, line, error))
            return false;
        voices.push_back(tone);
    }
    if (voices.empty()) {
        error = {0, "no voice"};
        return false;
    }
    // Each voice gets its own noise seed, so two noise voices differ, and appending a voice leaves
    // the noise of the earlier ones unchanged.
    for (size_t i = 0; i < voices.size(); ++i)
        AddTone(mix, voices[i], seed * 7919u + static_cast<uint32_t>(i));
    Finish(mix, gain);
    out = std::move(mix);
    return true;
}

// Reads all instruments and notes first, since the longest part sets the length of the mix, then
// renders part by part. quality is only read and handed back; it does not affect the samples.
bool RenderTune(const std::string& text, Mix& out, double& quality, Error& error)
{
    Mix mix;
    mix.rate = 44100;
    mix.channels = 2;
    double gain = 1.0, tempo = 120;
    uint32_t seed = 1;
    quality = 0.2;
    std::map<std::string, Part> parts;
    // The map sorts by name, so definition order is kept here; it decides which noise seed each
    // tone gets.
    std::vector<std::string> order;
    std::vector<Line> lines;
    if (!ReadGlobals(text, mix, gain, seed, error, lines))
        return false;
    for (const Line& line : lines) {
        if (line.word == "tempo" || line.word == "quality") {
            double v = 0;
            const bool isTempo = line.word == "tempo";
            if (line.args.size() != 1 || !ParseNumber(line.args[0], v) ||
                !(isTempo ? Between(v, 20, 400) : Between(v, -0.1, 1))) {
                error = {line.number,
                         isTempo ? "tempo wants beats a minute, 20 to 400" : "quality wants a number from -0.1 to 1"};
                return false;
            }
            (isTempo ? tempo : quality) = v;
        } else if (line.word == "instrument") {
            if (line.args.size() != 1) {
                error = {line.number, "instrument wants one name, then key=value settings"};
                return false;
            }
            if (parts.count(line.args[0])) {
                error = {line.number, "instrument '" + line.args[0] + "' is defined twice"};
                return false;
            }
            Part part;
            part.line = line.number;
            if (!ApplyAll(part.tone, line, error))
                return false;
            parts[line.args[0]] = part;
            order.push_back(line.args[0]);
        } else if (line.word == "play") {
            // The name is checked before parts[...] is used, which would otherwise create an empty
            // part. An instrument must therefore stand above its play lines.
            if (line.args.empty() || !parts.count(line.args[0])) {
                error = {line.number, line.args.empty() ? "play wants an instrument and notes"
                                                        : "no instrument '" + line.args[0] + "'"};
                return false;
            }
            Part& part = parts[line.args[0]];
            for (size_t i = 1; i < line.args.size(); ++i) {
                Note note;
                std::string message;
                if (!ParseNote(line.args[i], note, message)) {
                    error = {line.number, message};
                    return false;
                }
                // Several play lines for one instrument join end to end.
                part.beats += note.beats;
                part.notes.push_back(note);
            }
        } else {
            error = {line.number,
                     "unknown line '" + line.word + "' (tempo, rate, gain, seed, quality, instrument, play)"};
            return false;
        }
    }
    double total = 0;
    for (const auto& [name, part] : parts)
        total = std::max(total, part.beats);
    if (total <= 0) {
        error = {0, "no notes"};
        return false;
    }
    const double beat = 60.0 / tempo;
    // The full size is set up front because AddTone does not grow a wrapped mix. 16 beats at tempo
    // 120 last 8 seconds, or 352800 stereo frames at 44100.
    mix.samples.assign(static_cast<size_t>(std::llround(total * beat * mix.rate)) * 2, 0.0f);
    uint32_t index = 0;
    for (const std::string& name : order) {
        const Part& part = parts[name];
        // An instrument without notes is skipped, which also avoids dividing by 0 beats.
        if (part.beats <= 0)
            continue;
        const double repeats = total / part.beats;
        // A part must fit a whole number of times or the loop would break: 4 beats go into 16, 6
        // do not. The tolerance absorbs rounding in summed fractions of a beat.
        if (std::fabs(repeats - std::round(repeats)) > 1e-9) {
            std::ostringstream m;
            m << "part '" << name << "' lasts " << part.beats << " beats, which does not divide the tune's " << total;
            error = {part.line, m.str()};
            return false;
        }
        // Position in beats; it runs on across the repeats and moves only after a whole chord, so
        // chord notes start together.
        double at = 0;
        for (int r = 0; r < static_cast<int>(std::round(repeats)); ++r) {
            for (const Note& note : part.notes) {
                for (double hz : note.freqs) {
                    Tone tone = part.tone;
                    tone.start = tone.start + at * beat;
                    // The note replaces the instrument's own length: 1 beat at tempo 120 with gate
                    // 0.9 is held for 0.45 seconds, and the release follows.
                    tone.length = note.beats * beat * tone.gate;
                    tone.freq = hz * std::pow(2.0, part.tone.transpose / 12.0);
                    // The instrument's freq and to act as a ratio here: with freq=440 to=880 each
                    // note slides up an octave, so 220 Hz ends at 440.
                    if (tone.to > 0)
                        tone.to = tone.freq * part.tone.to / part.tone.freq;
                    AddTone(mix, tone, seed * 7919u + index++, true);
                }
                at += note.beats;
            }
        }
    }
    Finish(mix, gain);
    out = std::move(mix);
    return true;
}

bool ReadFile(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // text is replaced only once the file has opened; an empty file reads as empty text and
    // succeeds.
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    const std::string temp = path + ".part";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The order matters: fclose runs first, so the file is closed on each path and late write
    // errors show, and rename is tried only when all bytes were written.
    if (std::fclose(f) != 0 || !written || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

std::string Describe(const std::string& path, const Error& error)
{
    // Lines count from 1, so 0 is free to mean the whole recipe.
    return error.line > 0 ? path + ":" + std::to_string(error.line) + ": " + error.message
                          : path + ": " + error.message;
}

}  // namespace synth
