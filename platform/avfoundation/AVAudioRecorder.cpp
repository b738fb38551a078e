/*
 * Simulates a microphone recorder whose samples come from a WAV file and whose pace comes from the
 * main run loop's clock. prepareToRecord decodes the input, record marks the start time, and
 * updateMeters and stop both call capture to bring the samples up to the current time. stop then
 * writes the file if the format allows it and posts the result to the delegate. The input path,
 * steady level and refusal flag are process-wide and shared by all recorders under one mutex.
 */
#include "platform/avfoundation/AVAudioRecorder.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>

#include "platform/avfoundation/AmrWavConverter.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/RunLoop.h"

namespace {

// Guards the three settings below. Users copy the value out under the lock and do file reading or
// arithmetic after releasing it.
std::mutex gRecorderInputMutex;
std::optional<std::string> gRecorderInput;
std::optional<float> gRecorderLevel;
bool gRecordersRefused = false;

std::string pathOfRecorderURL(const std::string& url) {
    static const std::string scheme = "file://";
    return url.rfind(scheme, 0) == 0 ? url.substr(scheme.size()) : url;
}

// Reads a little-endian number from its highest byte down: bytes 44 AC (hex) give 0xAC44, or
// 44100. There is no bounds check, so the caller must ensure that `size` bytes exist at `at`.
std::uint32_t recorderLE(const std::string& bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

// The input file's 16-bit PCM, mixed to mono and resampled (linearly) to `rate`; empty when unreadable.
std::vector<std::int16_t> readMicrophone(const std::string& path, int rate) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
        return {};
    }
    int channels = 0;
    int sourceRate = 0;
    std::size_t at = 12;
    // Walks the RIFF chunks, each an id and a length of 4 bytes followed by the body. Samples are
    // used only once a "fmt " chunk has supplied channels and rate; unknown chunks are stepped
    // over.
    while (at + 8 <= bytes.size()) {
        std::string id = bytes.substr(at, 4);
        std::size_t size = recorderLE(bytes, at + 4, 4);
        std::size_t body = at + 8;
        if (id == "fmt " && body + 16 <= bytes.size()) {
            if (recorderLE(bytes, body, 2) != 1 || recorderLE(bytes, body + 14, 2) != 16) {
                return {};
            }
            channels = static_cast<int>(recorderLE(bytes, body + 2, 2));
            sourceRate = static_cast<int>(recorderLE(bytes, body + 4, 4));
        } else if (id == "data" && channels > 0 && sourceRate > 0) {
            // Clamping to the bytes present lets a truncated file, or one with an oversized length
            // field, still yield its whole frames. A partial last frame is dropped by the
            // division.
            std::size_t frames =
                std::min(size, bytes.size() - body) / (2 * static_cast<std::size_t>(channels));
            std::vector<double> mono(frames);
            for (std::size_t f = 0; f < frames; ++f) {
                double sum = 0;
                for (int c = 0; c < channels; ++c) {
                    sum += static_cast<std::int16_t>(recorderLE(
                        bytes,
                        body + 2 * (f * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)),
                        2));
                }
                mono[f] = sum / channels;
            }
            // The duration is kept while the frame count changes: 100 frames at 8000 Hz become 200
            // at 16000 Hz. Output frame 3 then falls at source position 1.5, halfway between
            // frames 1 and 2.
            auto outFrames = static_cast<std::size_t>(static_cast<double>(frames) * rate / sourceRate);
            std::vector<std::int16_t> out(outFrames);
            for (std::size_t i = 0; i < outFrames; ++i) {
                double position = static_cast<double>(i) * sourceRate / rate;
                auto left = static_cast<std::size_t>(position);
                double fraction = position - static_cast<double>(left);
                // The last source frame has no right neighbour, so it is blended with itself.
                double right = left + 1 < frames ? mono[left + 1] : mono[left];
                out[i] =
                    static_cast<std::int16_t>(std::lround(mono[left] * (1 - fraction) + right * fraction));
            }
            return out;
        }
        // Checked before advancing, so a length running past the end stops the walk.
        if (size > bytes.size() - body) {
            break;
        }
        // RIFF pads odd-sized chunks to an even length: a 5-byte body is followed by one filler
        // byte.
        at = body + size + (size & 1);
    }
    return {};
}

}  // namespace

std::shared_ptr<AVAudioRecorder> AVAudioRecorder::recorderWithURL(const std::string& fileURL,
                                                                  const nlohmann::json& settings,
                                                                  std::shared_ptr<Error>* error) {
    // A missing or non-numeric setting takes the fallback, so empty settings mean 44100 Hz mono
    // 16-bit PCM.
    auto number = [&](const char* key, double fallback) {
        auto found = settings.find(key);
        return found != settings.end() && found->is_number() ? found->get<double>() : fallback;
    };
    double rate = number(AVSampleRateKey, 44100);
    bool pcm = number(AVFormatIDKey, kAudioFormatLinearPCM) == kAudioFormatLinearPCM;
    bool mono = number(AVNumberOfChannelsKey, 1) == 1;
    bool depth = number(AVLinearPCMBitDepthKey, 16) == 16;
    auto path = pathOfRecorderURL(fileURL);
    auto folder = std::filesystem::path(path).parent_path();
    std::error_code ignored;
    bool refused = false;
    {
        std::lock_guard<std::mutex> lock(gRecorderInputMutex);
        refused = gRecordersRefused;
    }
    // The rate test is written as a negated range so that NaN is refused too. Channel count and
    // depth matter only for PCM. A bare file name has an empty folder, which stands for the
    // current directory.
    if (refused || (pcm && (!mono || !depth)) || !(rate >= 1000 && rate <= 192000) || path.empty() ||
        !std::filesystem::is_directory(folder.empty() ? "." : folder, ignored)) {
        if (error) {
            *error = Error::make("NSOSStatusErrorDomain", 1718449215);
        }
        return nullptr;
    }
    // The constructor is private, so make_shared cannot reach it. Shared ownership is required
    // because stop relies on weak_from_this.
    return std::shared_ptr<AVAudioRecorder>(new AVAudioRecorder(path, static_cast<int>(rate), pcm));
}

void AVAudioRecorder::setInputFile(std::optional<std::string> wavPath) {
    std::lock_guard<std::mutex> lock(gRecorderInputMutex);
    gRecorderInput = std::move(wavPath);
}

void AVAudioRecorder::setInputLevel(std::optional<float> decibels) {
    std::lock_guard<std::mutex> lock(gRecorderInputMutex);
    gRecorderLevel = decibels;
}

void AVAudioRecorder::setRefused(bool refused) {
    std::lock_guard<std::mutex> lock(gRecorderInputMutex);
    gRecordersRefused = refused;
}

void AVAudioRecorder::reset() {
    std::lock_guard<std::mutex> lock(gRecorderInputMutex);
    gRecorderInput.reset();
    gRecorderLevel.reset();
    gRecordersRefused = false;
}

AVAudioRecorder::AVAudioRecorder(std::string path, int sampleRate, bool writesFile)
    : path_(std::move(path)), sampleRate_(sampleRate), writesFile_(writesFile) {}

// Takes a snapshot of the input at this recorder's rate, so a later setInputFile is not heard
// until the next prepare. With no input or an unreadable one the samples stay empty, which records
// as silence. record does not call this itself.
bool AVAudioRecorder::prepareToRecord() {
    std::optional<std::string> input;
    {
        std::lock_guard<std::mutex> lock(gRecorderInputMutex);
        input = gRecorderInput;
    }
    input_ = input ? readMicrophone(*input, sampleRate_) : std::vector<std::int16_t>{};
    return true;
}

// A call while already recording changes nothing. Otherwise the earlier samples are dropped and
// the input is heard again from its beginning.
bool AVAudioRecorder::record() {
    if (recording_) {
        return true;
    }
    captured_.clear();
    recording_ = true;
    startedAt_ = RunLoop::main().now();
    return true;
}

double AVAudioRecorder::currentTime() const {
    return recording_ ? RunLoop::main().now() - startedAt_ : 0;
}

// Tops up to elapsed time multiplied by rate: at 8000 Hz after 0.25 s, 2000 samples are wanted, so
// 1500 already held grow by 500. The captured count doubles as the read position in the input, so
// irregular calls neither skip nor repeat samples.
void AVAudioRecorder::capture() {
    auto wanted = static_cast<std::size_t>(std::max(0.0, currentTime()) * sampleRate_);
    while (captured_.size() < wanted) {
        auto at = captured_.size();
        captured_.push_back(at < input_.size() ? input_[at] : 0);
    }
}

void AVAudioRecorder::updateMeters() {
    // The last measured power stays readable when metering is off or recording has stopped.
    if (!recording_ || !meteringEnabled) {
        return;
    }
    capture();
    std::optional<float> steady;
    {
        std::lock_guard<std::mutex> lock(gRecorderInputMutex);
        steady = gRecorderLevel;
    }
    if (steady) {
        averagePower_ = *steady;
        return;
    }
    // A tenth of a second is 4410 samples at 44100 Hz; just after the start the window is whatever
    // has been captured.
    auto window = std::min<std::size_t>(captured_.size(), static_cast<std::size_t>(sampleRate_ / 10));
    double sum = 0;
    for (std::size_t i = captured_.size() - window; i < captured_.size(); ++i) {
        sum += static_cast<double>(captured_[i]) * captured_[i];
    }
    double rms = window ? std::sqrt(sum / static_cast<double>(window)) : 0;
    // Power is relative to full scale, 32768: an rms of 3276.8 gives -20 dB. The floor below 1
    // also keeps zero away from the logarithm.
    averagePower_ = rms < 1 ? -160.0f : static_cast<float>(20 * std::log10(rms / 32768.0));
}

float AVAudioRecorder::averagePowerForChannel(int channel) const {
    return channel == 0 ? averagePower_ : -160.0f;
}

void AVAudioRecorder::stop() {
    if (!recording_) {
        return;
    }
    // Must run before the flag is cleared, because currentTime returns 0 once recording is off and
    // the tail would be lost.
    capture();
    recording_ = false;
    // Stays false for formats that are metered only, and the delegate receives that value.
    bool written = false;
    if (writesFile_) {
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        auto bytes = AmrWavConverter::wavBytes(captured_, sampleRate_);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        written = static_cast<bool>(out);
    }
    std::weak_ptr<AVAudioRecorder> weakSelf = weak_from_this();
    // The file is written before this is posted, so the delegate can open it. The weak reference
    // does not keep the recorder alive: if it is released first, no one is told.
    RunLoop::main().post([weakSelf, written] {
        auto self = weakSelf.lock();
        if (!self) {
            return;
        }
        if (auto d = self->delegate.lock()) {
            d->audioRecorderDidFinishRecording(*self, written);
        }
    });
}
