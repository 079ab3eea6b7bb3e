// Record archives and virtual paths: the "KRB!" format that packed websites and standalone
// documents travel in, read record by record without copying the archive.
#include "shell/services/shellservices.h"

#include <algorithm>
#include <string_view>

#include "core/diag/swallowed.h"
#include "core/general/buffers.h"
#include "core/general/littleendian.h"
#include "core/io/tzof.h"

namespace tolvex {

namespace {

constexpr std::string_view signature = "KRB!";
constexpr int recordheader = 6; // 2-byte name length, 4-byte marker-plus-data length

} // namespace

bool tmisc::archivenextentry(const std::string& archive, int& position, std::string& name, std::string& marker,
                             int& dataposition, int& datalength, std::string& error) {
    name.clear();
    marker.clear();
    dataposition = 0;
    datalength = 0;
    error.clear();
    try {
        if (position < 1) {
            if (archive.compare(0, signature.size(), signature) != 0) {
                error = "Unknown format";
                return false;
            }
            position = static_cast<int>(signature.size()) + 1;
        }
        const int64_t size = static_cast<int64_t>(archive.size());
        const int64_t at = int64_t(position) - 1; // 0-based start of the record
        if (at >= size) return false;             // the end of the records
        error = "Data corrupt";
        if (at + recordheader > size) return false;
        const uint32_t namelength = getle<uint16_t>(archive, static_cast<size_t>(at));
        const uint32_t length = getle<uint32_t>(archive, static_cast<size_t>(at) + 2);
        // Lengths come from outside: the whole record must lie in the archive before anything
        // is taken from it.
        if (length & 0x80000000u) return false;
        const int64_t end = at + recordheader + int64_t(namelength) + int64_t(length);
        if (end > size || end > INT32_MAX) return false;
        name.assign(archive, static_cast<size_t>(at) + recordheader, namelength);
        marker.assign(archive, static_cast<size_t>(at) + recordheader + namelength, std::min<uint32_t>(length, 3));
        dataposition = static_cast<int>(at + recordheader + namelength + 1);
        datalength = static_cast<int>(length);
        position = static_cast<int>(end + 1);
        error.clear();
        return true;
    } catch (...) {
        swallowed();
        error = "Out of memory";
        return false;
    }
}

bool tmisc::archiveentrydata(const std::string& archive, int dataposition, int datalength, std::string& data,
                             std::string& error) {
    data.clear();
    error = "Data corrupt";
    try {
        if (dataposition < 1 || datalength < 3 || int64_t(dataposition) - 1 + datalength > int64_t(archive.size()))
            return false;
        const std::string_view record(archive.data() + dataposition - 1, static_cast<size_t>(datalength));
        if (record.substr(0, 3) == "C!0") {
            error = "Out of memory";
            data.assign(record.substr(3));
            error.clear();
            return true;
        }
        if (record.substr(0, 3) != "C!1") return false;
        bool overlimit = false;
        if (!zlibrun(record.substr(3), data, false, nullptr, "", maxinflated, &overlimit)) {
            error = overlimit ? "Out of memory" : "Data corrupt";
            return false;
        }
        error.clear();
        return true;
    } catch (...) {
        swallowed();
        data.clear();
        error = "Out of memory";
        return false;
    }
}

bool tmisc::archivestore(int& used, std::string& buffer, const std::string& name, const std::string& data,
                         std::string& error) {
    error = "Out of memory";
    try {
        if (name.empty()) {
            if (!bufferappend(used, buffer, std::string())) return false;
            error.clear();
            return true;
        }
        if (used == 0 && !bufferappend(used, buffer, std::string(signature))) return false;
        const size_t namelength = std::min<size_t>(name.size(), 65535);
        if (int64_t(data.size()) + 3 > INT32_MAX ||
            int64_t(used) + recordheader + int64_t(namelength) + 3 + int64_t(data.size()) > INT32_MAX) {
            error = "Capacity reached";
            return false;
        }
        std::string header;
        putle(header, static_cast<uint16_t>(namelength));
        putle(header, static_cast<uint32_t>(data.size() + 3));
        header.append(name, 0, namelength);
        header += "C!0";
        if (!bufferappend(used, buffer, header) || !bufferappendref(used, buffer, data)) return false;
        error.clear();
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

void tmisc::splitvirtualpath(const std::string& path, std::string& name, std::string& folder) {
    try {
        std::string p = path;
        std::replace(p.begin(), p.end(), '\\', '/');
        if (p.size() >= 2 && p[1] == ':') p.erase(0, 2);
        const size_t slash = p.rfind('/');
        name = slash == std::string::npos ? p : p.substr(slash + 1);
        folder = slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
        if (folder.empty() || folder.front() != '/') folder.insert(0, "/");
        if (folder.back() != '/') folder += '/';
    } catch (...) {
        swallowed();
        name.clear();
        folder = "/";
    }
}

bool tmisc::isfolderpath(const std::string& path) {
    return !path.empty() && path.front() == '/' && path.back() == '/';
}

bool tmisc::virtualfilename(const std::string& path, std::string& name) {
    const size_t cut = path.find_last_of("/\\");
    name = cut == std::string::npos ? path : path.substr(cut + 1);
    return !name.empty();
}

} // namespace tolvex
