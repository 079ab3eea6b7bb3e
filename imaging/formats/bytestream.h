// Byte access for the text-based image codecs: TByteStream reads and writes a stream by
// absolute index through one cached window, with the small parsers the codecs share;
// TByteImage reads and writes the pixels of a 24-bit bitmap row by row, with a write cursor.
#pragma once

#include "core/services/objectex.h"
#include "imaging/pixels/colorvalues.h"
#include "platform/gfx/bitmap.h"

#include <array>
#include <cstdint>
#include <string>

namespace tolvex {

// The stream a TByteStream works on: positionable, readable and writable.
class bytestreamport {
public:
    virtual ~bytestreamport() = default;
    virtual int64_t size() = 0;
    virtual int64_t position() = 0;
    virtual bool seek(int64_t position) = 0;
    // Answer the number of bytes moved.
    virtual int read(uint8_t* buffer, int count) = 0;
    virtual int write(const uint8_t* buffer, int count) = 0;
};

// A stream over a string owned by the caller; writes past the end extend it.
class stringbyteport : public bytestreamport {
public:
    explicit stringbyteport(std::string& data) : data_(data) {}
    int64_t size() override { return static_cast<int64_t>(data_.size()); }
    int64_t position() override { return pos_; }
    bool seek(int64_t position) override;
    int read(uint8_t* buffer, int count) override;
    int write(const uint8_t* buffer, int count) override;

private:
    std::string& data_;
    int64_t pos_ = 0;
};

// Writes the whole text at the stream's position; false when the stream takes less.
bool writeall(bytestreamport& stream, const std::string& text);
// Everything from the stream's position to its end.
std::string readrest(bytestreamport& stream);

struct tnumberstack {
    static constexpr int capacity = 2048;
    std::array<uint16_t, capacity> numbers{};
    int count = 0;
};

// Used as a hexadecimal byte list, a text buffer or a bit list (one byte 0 or 1 per bit).
struct tbytebuffer {
    static constexpr int capacity = 2048;
    std::array<uint8_t, capacity> bytes{};
    int count = 0;
};

class TByteStream : public tobjectex {
public:
    static constexpr int windowsize = 2048;

    TByteStream();
    ~TByteStream() override; // flushes

    void reset();
    bool attach(bytestreamport* stream);
    void setwindowmode(int mode);

    bool readbyte(int64_t index, uint8_t& value);
    bool writebyte(int64_t index, uint8_t value);
    bool writetext(int64_t& position, const std::string& text);
    bool flush();

    bool readline(int64_t& position, int64_t endindex, uint8_t marker, int64_t& linestart, int64_t& lineend,
                  int64_t& markerindex);
    int64_t findbyte(uint8_t value, int64_t from, int64_t to);
    bool readnumbers(int64_t from, int64_t to, tnumberstack& stack, int maximum);
    static bool popnumber(tnumberstack& stack, int& number);
    bool readhexbytes(int64_t from, int64_t to, tbytebuffer& buffer);
    static void appendhex(uint8_t value, tbytebuffer& buffer);
    std::string readtext(int64_t from, int64_t to);

    int64_t size() const { return size_; }

private:
    bool load(int64_t index);
    bool writeback();

    bytestreamport* stream_ = nullptr;
    std::array<uint8_t, windowsize> window_{};
    int64_t start_ = -1;
    int count_ = 0;
    bool modified_ = false;
    int64_t size_ = 0;
    int mode_ = 0;
};

class TByteImage : public tobjectex {
public:
    void attach(plat::bitmap* bitmap);
    bool selectrow(int y);
    uint8_t* row(int y);
    pixeltriple getpixel(int x, int y);
    // Stores the value's three low bytes in memory order (blue, green, red).
    void setpixel(int x, int y, int32_t value);
    void setcursor(int x, int y);
    bool putnext(pixeltriple value);
    static void appendbits(uint8_t value, tbytebuffer& buffer);

    int cursorx() const { return cx_; }
    int cursory() const { return cy_; }
    int width() const { return w_; }
    int height() const { return h_; }

private:
    uint8_t* rowaddress_ = nullptr;
    int selected_ = -1;
    plat::bitmap* bitmap_ = nullptr;
    int cx_ = 0, cy_ = 0;
    int lastcol_ = 0, lastrow_ = 0;
    int w_ = 0, h_ = 0;
};

} // namespace tolvex
