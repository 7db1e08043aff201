#pragma once
// Decoders behind the music-stream layer, each reading a whole file held in
// memory by its caller: PCM WAV (our own reader), Ogg Vorbis (Tremor) and module
// music (libopenmpt). They decode on demand into signed 16-bit interleaved frames.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace sound {

class StreamSource {
public:
    virtual ~StreamSource() = default;
    virtual int Channels() const = 0;
    virtual int Rate() const = 0;
    // Up to `frames` frames into `out` (Channels() samples each); 0 at the end.
    virtual int Read(int16_t* out, int frames) = 0;
    // Seeks to a frame; false when out of range or not seekable.
    virtual bool SeekFrame(uint64_t frame) = 0;
    virtual uint64_t TellFrame() const = 0;
    // Total frames, or 0 when unknown (module music).
    virtual uint64_t LengthFrames() const = 0;
};

// A RIFF/WAVE file of PCM data (1 or 2 channels, 8 or 16 bits, positive rate);
// null for anything else. The memory must outlive the source.
std::unique_ptr<StreamSource> OpenWavStream(const uint8_t* data, size_t size);
// An Ogg Vorbis file; null when it does not open. The memory must outlive the source.
std::unique_ptr<StreamSource> OpenOggStream(const uint8_t* data, size_t size);

// Module music (MOD, XM, S3M, IT and the other formats libopenmpt reads), rendered
// stereo at the mix rate. The module keeps its own copy of the file.
class ModuleSource : public StreamSource {
public:
    static std::unique_ptr<ModuleSource> Open(const uint8_t* data, size_t size);
    ~ModuleSource() override;
    int Channels() const override { return 2; }
    int Rate() const override;
    int Read(int16_t* out, int frames) override;
    bool SeekFrame(uint64_t frame) override;
    uint64_t TellFrame() const override { return mFrame; }
    uint64_t LengthFrames() const override { return 0; }

    void SetLooping(bool looping);
    void SetOrderRow(int order, int row);
    int GetOrder() const;
    int GetRow() const;
    int GetNumOrders() const;

private:
    explicit ModuleSource(void* module) : mModule(module) {}
    void* mModule;
    uint64_t mFrame = 0;
};

} // namespace sound
