/*
 * Gives byte-wise access to a stream through one cached window, and pixel-wise access to a 24-bit
 * bitmap through one cached row. Reads and writes at any index go to the window; a miss writes
 * changed bytes back and loads a new window, and the line, number, hex and text readers are built
 * on that. Changes reach the stream only on a miss, a flush, a switch to another stream or
 * destruction, so the stream must outlive its user or be detached first.
 */
#include "imaging/formats/bytestream.h"

#include "core/diag/swallowed.h"
#include "core/services/counters.h"

#include <algorithm>
#include <cstring>

namespace tolvex {

namespace {

bool iscrlf(uint8_t c) {
    return c == 13 || c == 10;
}

int hexvalue(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

} // namespace

bool stringbyteport::seek(int64_t position) {
    // A position past the end is accepted; a later write fills the gap.
    if (position < 0) return false;
    pos_ = position;
    return true;
}

int stringbyteport::read(uint8_t* buffer, int count) {
    const int64_t have = static_cast<int64_t>(data_.size()) - pos_;
    // Past the end the remainder is negative and becomes 0, as does a negative count. With 10
    // bytes, position 8 and count 5, two are read.
    const int n = static_cast<int>(std::clamp<int64_t>(have, 0, std::max(count, 0)));
    if (n > 0) std::memcpy(buffer, data_.data() + pos_, n);
    pos_ += n;
    return n;
}

int stringbyteport::write(const uint8_t* buffer, int count) {
    if (count <= 0) return 0;
    try {
        // Growing also fills a gap left by seek: 10 bytes, position 12 and count 3 give 15 bytes,
        // with 10 and 11 zero. If memory runs out, nothing has changed yet and 0 is returned.
        if (static_cast<int64_t>(data_.size()) < pos_ + count) data_.resize(pos_ + count, '\0');
    } catch (...) {
        swallowed();
        return 0;
    }
    std::memcpy(data_.data() + pos_, buffer, count);
    pos_ += count;
    return count;
}

bool writeall(bytestreamport& stream, const std::string& text) {
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    for (size_t done = 0; done < text.size();) {
        // Pieces of at most 1 MiB keep the length within int. A short write is carried on from
        // where it stopped; false may leave part of the text written.
        const int r = stream.write(p + done, static_cast<int>(std::min<size_t>(text.size() - done, 1 << 20)));
        if (r <= 0) return false;
        done += static_cast<size_t>(r);
    }
    return true;
}

std::string readrest(bytestreamport& stream) {
    std::string text(static_cast<size_t>(std::max<int64_t>(stream.size() - stream.position(), 0)), '\0');
    size_t done = 0;
    while (done < text.size()) {
        const int r = stream.read(reinterpret_cast<uint8_t*>(text.data() + done),
                                  static_cast<int>(std::min<size_t>(text.size() - done, 1 << 20)));
        if (r <= 0) break;
        done += static_cast<size_t>(r);
    }
    // Cuts off the unfilled tail when the stream ends or fails early.
    text.resize(done);
    return text;
}

TByteStream::TByteStream() {
    countobjectkind(okmiscstreams, countup);
}

TByteStream::~TByteStream() {
    // A failure here cannot be reported; call flush beforehand when the result matters.
    flush();
    countobjectkind(okmiscstreams, countdown);
}

void TByteStream::reset() {
    stream_ = nullptr;
    start_ = -1;
    count_ = 0;
    modified_ = false;
    size_ = 0;
    mode_ = 0;
}

bool TByteStream::attach(bytestreamport* stream) {
    if (!stream) {
        // Detaching drops pending bytes and sets the window mode back to 0; flush first to keep
        // them.
        reset();
        return true;
    }
    // If the old stream cannot take its bytes, it stays attached with the window intact.
    if (!flush()) return false;
    stream_ = stream;
    size_ = stream->size();
    start_ = -1;
    count_ = 0;
    modified_ = false;
    return true;
}

void TByteStream::setwindowmode(int mode) {
    mode_ = std::clamp(mode, 0, 2);
}

bool TByteStream::writeback() {
    if (!modified_ || count_ <= 0) {
        modified_ = false;
        return true;
    }
    // On failure the window stays marked as modified, so a later flush can try again.
    if (!stream_ || !stream_->seek(start_) || stream_->write(window_.data(), count_) != count_) return false;
    modified_ = false;
    return true;
}

bool TByteStream::flush() {
    try {
        return writeback();
    } catch (...) {
        swallowed();
        return false;
    }
}

// Loads the window for index, placed by the window mode.
bool TByteStream::load(int64_t index) {
    if (!stream_ || index < 0) return false;
    int64_t p = index;
    // Mode 0 starts the window at index, which suits reading forwards. Mode 1 makes index the last
    // byte, for reading backwards, and mode 2 puts it near the middle. Close to the start the
    // window begins at 0.
    if (mode_ == 1) p = std::max<int64_t>(index - (windowsize - 1), 0);
    if (mode_ == 2) p = std::max<int64_t>(index - (windowsize / 2 - 1), 0);
    if (stream_->position() != p && !stream_->seek(p)) return false;
    start_ = stream_->position();
    // Emptied before the read, so that if it throws, old bytes are not taken for those at the new
    // start.
    count_ = 0;
    modified_ = false;
    count_ = std::clamp(stream_->read(window_.data(), windowsize), 0, windowsize);
    // Success even with no bytes read: at the end of the stream writebyte needs an empty window to
    // append to.
    return true;
}

bool TByteStream::readbyte(int64_t index, uint8_t& value) {
    try {
        if (start_ < 0 || index - start_ < 0 || index - start_ >= count_) {
            flush();
            if (!load(index)) return false;
        }
        const int64_t off = index - start_;
        // A window loaded at or past the end may not hold the index, so this is the end-of-data
        // test.
        if (off < 0 || off >= count_) return false;
        value = window_[off];
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

bool TByteStream::writebyte(int64_t index, uint8_t value) {
    try {
        if (index < 0 || !stream_) return false;
        // Unlike reading, the limit is the window's capacity rather than its valid bytes, which
        // lets it grow at the end of the stream.
        if (start_ < 0 || index - start_ < 0 || index - start_ >= windowsize) {
            if (!writeback()) {
                // The window cannot reach the stream: its bytes are lost.
                count_ = 0;
                start_ = 0;
                modified_ = false;
                return false;
            }
            if (!load(index)) return false;
            if (index - start_ < 0 || index - start_ >= windowsize) return false;
        }
        const int off = static_cast<int>(index - start_);
        window_[off] = value;
        if (off >= count_) {
            // Writing index 10 into a window holding bytes 0..9 makes 11 valid bytes, and the
            // known size follows before the stream itself has grown.
            count_ = off + 1;
            size_ = std::max(size_, start_ + count_);
        }
        modified_ = true;
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

bool TByteStream::writetext(int64_t& position, const std::string& text) {
    for (char c : text) {
        // On failure position names the byte that was not written.
        if (!writebyte(position, static_cast<uint8_t>(c))) return false;
        ++position;
    }
    return true;
}

bool TByteStream::readline(int64_t& position, int64_t endindex, uint8_t marker, int64_t& linestart, int64_t& lineend,
                           int64_t& markerindex) {
    markerindex = -1;
    const int64_t p = std::max<int64_t>(position, 0);
    // A negative end means the last byte. Both ends are inclusive, so an empty line has lineend
    // one below linestart.
    const int64_t e = endindex < 0 ? size_ - 1 : endindex;
    if (e < p) return false;
    linestart = p;
    lineend = p - 1;
    int64_t k = p;
    uint8_t c = 0;
    for (;; ++k) {
        if (k > e) return false;
        if (!readbyte(k, c)) {
            position = k;
            return false;
        }
        if (c == marker && markerindex < 0) markerindex = k;
        if (iscrlf(c)) {
            lineend = k - 1;
            break;
        }
        // The last line needs no terminator; position then lies past the end and the next call
        // returns false.
        if (k == e) {
            lineend = k;
            break;
        }
    }
    int64_t next = k + 1;
    if (iscrlf(c)) {
        // Takes the whole run of CR and LF, so blank lines after this one are skipped: in "ab", CR
        // LF, CR LF, "cd" the next line starts at index 6.
        while (next <= e && readbyte(next, c) && iscrlf(c))
            ++next;
    }
    position = std::min(next, e + 1);
    return true;
}

int64_t TByteStream::findbyte(uint8_t value, int64_t from, int64_t to) {
    uint8_t c = 0;
    for (int64_t k = std::max<int64_t>(from, 0); k <= to; ++k) {
        // An unreadable byte ends the search with the same -1 as no match.
        if (!readbyte(k, c)) return -1;
        if (c == value) return k;
    }
    return -1;
}

bool TByteStream::readnumbers(int64_t from, int64_t to, tnumberstack& stack, int maximum) {
    if (maximum < 0 || maximum > 65535) maximum = 65535;
    from = std::max<int64_t>(from, 0);
    if (to < from) return false;
    const std::string bytes = readtext(from, std::min(to, from + windowsize - 1));
    static constexpr int weights[5] = {1, 10, 100, 1000, 10000};
    bool pushed = false;
    int value = 0, digits = 0;
    auto endnumber = [&] {
        // Called at every non-digit, so runs of separators must not push empty numbers.
        if (digits == 0) return;
        if (stack.count < tnumberstack::capacity) {
            // Five digits can reach 99999; the bound of at most 65535 makes the value fit 16 bits.
            stack.numbers[stack.count++] = static_cast<uint16_t>(std::min(value, maximum));
            pushed = true;
        }
        value = digits = 0;
    };
    // Going backwards pushes the last number first, so popnumber returns them in text order:
    // "12,34" pushes 34, then 12, and pops 12. When the stack is full, the earliest numbers in the
    // text are the ones dropped.
    for (size_t i = bytes.size(); i-- > 0;) {
        const char c = bytes[i];
        if (c >= '0' && c <= '9') {
            // Digits arrive lowest first, so only the last five count: 1234567 gives 34567.
            if (digits < 5) value += (c - '0') * weights[digits];
            ++digits;
        } else {
            endnumber();
        }
    }
    endnumber();
    return pushed;
}

bool TByteStream::popnumber(tnumberstack& stack, int& number) {
    if (stack.count <= 0) return false;
    number = stack.numbers[--stack.count];
    return true;
}

bool TByteStream::readhexbytes(int64_t from, int64_t to, tbytebuffer& buffer) {
    bool appended = false;
    uint8_t c = 0;
    for (int64_t k = std::max<int64_t>(from, 0); k <= to && buffer.count < tbytebuffer::capacity; ++k) {
        if (!readbyte(k, c)) break;
        if (c != 'x' && c != 'X') continue;
        uint8_t hi = 0, lo = 0;
        // A missing digit counts as 0, as does a character that is not hex. "0x1f" gives 31.
        if (!readbyte(k + 1, hi)) hi = '0';
        if (!readbyte(k + 2, lo)) lo = '0';
        buffer.bytes[buffer.count++] = static_cast<uint8_t>(hexvalue(hi) * 16 + hexvalue(lo));
        appended = true;
        // Together with the loop's own step this moves past both digits.
        k += 2;
    }
    return appended;
}

void TByteStream::appendhex(uint8_t value, tbytebuffer& buffer) {
    static constexpr char digits[] = "0123456789abcdef";
    // All four characters or none, so the buffer never ends in half a value. 31 becomes "0x1f".
    if (buffer.count + 4 > tbytebuffer::capacity) return;
    buffer.bytes[buffer.count++] = '0';
    buffer.bytes[buffer.count++] = 'x';
    buffer.bytes[buffer.count++] = static_cast<uint8_t>(digits[value >> 4]);
    buffer.bytes[buffer.count++] = static_cast<uint8_t>(digits[value & 15]);
}

std::string TByteStream::readtext(int64_t from, int64_t to) {
    std::string out;
    try {
        uint8_t c = 0;
        for (int64_t k = std::max<int64_t>(from, 0); k <= to && readbyte(k, c); ++k)
            out.push_back(static_cast<char>(c));
    } catch (...) {
        swallowed();
        out.clear();
    }
    return out;
}

void TByteImage::attach(plat::bitmap* bitmap) {
    // Attaching the same bitmap again keeps the cursor, the selected row and the cached size.
    if (bitmap == bitmap_) return;
    bitmap_ = bitmap;
    w_ = bitmap ? bitmap->width() : 0;
    h_ = bitmap ? bitmap->height() : 0;
    lastcol_ = std::max(w_ - 1, 0);
    lastrow_ = std::max(h_ - 1, 0);
    cx_ = cy_ = 0;
    selected_ = -1;
    rowaddress_ = nullptr;
}

bool TByteImage::selectrow(int y) {
    if (!bitmap_) return false;
    // The cached address is reused without asking the bitmap, so its pixel memory must not move
    // while it is attached.
    if (y == selected_) return true;
    // Only a 24-bit bitmap has the three-byte layout this class reads and writes.
    if (y < 0 || y >= bitmap_->height() || bitmap_->format() != plat::pixelformat::pf24bit || bitmap_->width() != w_)
        return false;
    rowaddress_ = bitmap_->row(y);
    selected_ = y;
    return true;
}

uint8_t* TByteImage::row(int y) {
    return selectrow(y) ? rowaddress_ : nullptr;
}

pixeltriple TByteImage::getpixel(int x, int y) {
    // With no bitmap the last column and row are 0, so (0,0) passes the range test and selectrow
    // has to refuse it. The result is then a default triple.
    if (x < 0 || x > lastcol_ || y < 0 || y > lastrow_ || !selectrow(y)) return {};
    return readtriple(rowaddress_ + x * 3);
}

void TByteImage::setpixel(int x, int y, int32_t value) {
    if (x < 0 || x > lastcol_ || y < 0 || y > lastrow_ || !selectrow(y)) return;
    writetriple(rowaddress_ + x * 3, inttotriple(value));
}

void TByteImage::setcursor(int x, int y) {
    // Column -1 is allowed and parks the cursor: putnext refuses until it is set again.
    cx_ = std::clamp(x, -1, lastcol_);
    cy_ = std::clamp(y, 0, lastrow_);
}

bool TByteImage::putnext(pixeltriple value) {
    if (cx_ < 0 || cx_ > lastcol_ || cy_ < 0 || cy_ > lastrow_ || !selectrow(cy_)) return false;
    writetriple(rowaddress_ + cx_ * 3, value);
    // Runs on row by row. In a 2 by 2 bitmap four calls from (0,0) succeed, then the row lies past
    // the last and the fifth returns false.
    if (++cx_ > lastcol_) {
        cx_ = 0;
        ++cy_;
    }
    return true;
}

void TByteImage::appendbits(uint8_t value, tbytebuffer& buffer) {
    // Eight bytes of 0 or 1, highest bit first, or nothing: 5 gives 0,0,0,0,0,1,0,1.
    if (buffer.count + 8 > tbytebuffer::capacity) return;
    for (int bit = 7; bit >= 0; --bit)
        buffer.bytes[buffer.count++] = (value >> bit) & 1;
}

} // namespace tolvex
