#pragma once
// Sound file to sound file without a toolkit: what CWave's Open followed by
// SaveAs writes, but read and written in pieces, so that memory stays small
// whatever the length of the sound. The batch tool converts with this.

#include <cstddef>
#include <string>

namespace warble {

enum class ConvertStatus {
    Ok,
    LoadFailed,   // the source is not a sound file that can be read
    SaveFailed,   // no such conversion, nothing to write, or the target failed
};

// Saves the sound file `in` as `out`, the formats chosen by the endings as
// SaveAs chooses them (WAV, AU or GSM in; WAV or GSM out, or the same kind
// copied as it is). The output is the same, byte for byte. `pieceBytes`
// bounds the bytes read at a time.
ConvertStatus ConvertSoundFile(const std::string& in, const std::string& out,
                               std::size_t pieceBytes = std::size_t(1) << 20);

} // namespace warble
