/*
 * Keeps one error kind per thread, set directly by setlasterror or from an errno value by
 * seterrno. Reading it does not clear it, so it stands until the next store.
 */
#include "platform/sys/errors.h"

#include <cerrno>

namespace plat::sys {

namespace {
thread_local syserror last = syserror::none;
}

syserror lasterror() {
    return last;
}

void setlasterror(syserror e) {
    last = e;
}

syserror seterrno(int err) {
    syserror e;
    switch (err) {
    case 0:
        e = syserror::none;
        break;
    case ENOENT:
    case ENOTDIR:
        e = syserror::notfound;
        break;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        e = syserror::accessdenied;
        break;
    case EBUSY:
    case ETXTBSY:
    case EAGAIN:
        e = syserror::inuse;
        break;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        e = syserror::nospace;
        break;
    case EEXIST:
    case ENOTEMPTY:
        e = syserror::exists;
        break;
    case ENAMETOOLONG:
    case EINVAL:
        e = syserror::badpath;
        break;
    // An errno not listed above, EIO for one, is stored as other.
    default:
        e = syserror::other;
    }
    last = e;
    return e;
}

} // namespace plat::sys
