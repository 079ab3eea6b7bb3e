// Movies play their sound tracks on a media player of their own that stops at the end of the
// sound; the movie starts it again, so it loops with its track.
#include "imaging/formats/moviesound.h"

#include "audio/media/mediacontrol.h"

namespace tolvex {

namespace {

class mediamoviesound : public tmoviesound {
public:
    mediamoviesound() { player_.stopatend = true; }
    bool playfile(const std::string& filename, std::string& error) override {
        return player_.playfile(filename, error);
    }
    void stop() override { player_.stop(); }
    bool isactive() const override { return player_.isactive(); }
    int64_t position() override { return player_.position(); }

private:
    tmm player_;
};

} // namespace

std::unique_ptr<tmoviesound> newmoviesound() {
    return std::make_unique<mediamoviesound>();
}

} // namespace tolvex
