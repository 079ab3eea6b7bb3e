// The sound player a movie plays its sound track on. The image side only declares it; the
// audio layer makes it on its media player, which stops at the end of the sound.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace tolvex {

class tmoviesound {
public:
    virtual ~tmoviesound() = default;
    // Stops what plays and plays the file from its beginning.
    virtual bool playfile(const std::string& filename, std::string& error) = 0;
    virtual void stop() = 0;
    virtual bool isactive() const = 0;
    // Milliseconds from the start of the sound; 0 when nothing plays.
    virtual int64_t position() = 0;
};

// Defined by the audio layer.
std::unique_ptr<tmoviesound> newmoviesound();

} // namespace tolvex
