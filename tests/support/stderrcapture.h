// Standard error of the whole process (descriptor 2, so what C libraries print as well) goes
// to a temporary file while a stderrcapture lives; restore() puts it back and answers the text.
#pragma once

#include <cstdio>
#include <string>
#include <unistd.h>

namespace testsupport {

class stderrcapture {
public:
    stderrcapture() {
        std::fflush(stderr);
        saved_ = ::dup(2);
        std::FILE* f = std::tmpfile();
        if (f == nullptr) return;
        file_ = ::dup(fileno(f));
        std::fclose(f);
        ::dup2(file_, 2);
    }
    ~stderrcapture() { restore(); }
    stderrcapture(const stderrcapture&) = delete;
    stderrcapture& operator=(const stderrcapture&) = delete;

    std::string restore() {
        if (saved_ < 0) return text_;
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
        saved_ = -1;
        if (file_ < 0) return text_;
        ::lseek(file_, 0, SEEK_SET);
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(file_, buffer, sizeof buffer)) > 0)
            text_.append(buffer, size_t(n));
        ::close(file_);
        file_ = -1;
        return text_;
    }

private:
    int saved_ = -1, file_ = -1;
    std::string text_;
};

} // namespace testsupport
