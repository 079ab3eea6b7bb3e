// The root of every framework class: construction and destruction are counted as kind
// "objectex" so that the diagnostics show how many framework objects live.
#pragma once

namespace tolvex {

class tobjectex {
public:
    tobjectex();
    virtual ~tobjectex();
    tobjectex(const tobjectex&) = delete;
    tobjectex& operator=(const tobjectex&) = delete;

    // The virtual constructor: runs once the object is fully built (services run it from
    // createinslot, after their global slot holds them).
    virtual void create() {}
};

// A notify event: a plain function with the object it belongs to, called with a sender.
// It is plain data, so lists of events can be copied and swapped byte by byte.
struct tnotifyevent {
    void (*code)(void* data, tobjectex* sender) = nullptr;
    void* data = nullptr;

    bool assigned() const { return code != nullptr; }
    void operator()(tobjectex* sender) const {
        if (code) code(data, sender);
    }
    bool operator==(const tnotifyevent&) const = default;
};

// The notify event of a member function: notifyof<&tclass::method>(object).
template <auto method, class T> tnotifyevent notifyof(T* object) {
    return {[](void* data, tobjectex* sender) { (static_cast<T*>(data)->*method)(sender); }, object};
}

} // namespace tolvex
