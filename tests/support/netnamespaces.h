// A private network for tests run as root: a bridge in a network namespace of its own and one
// namespace per member, each joined to the bridge by a veth pair with its host number on the
// /24 network; all of them deleted at the end.
#pragma once

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace testsupport {

class netnamespaces {
public:
    // prefix: three letters that name this test's namespaces and links; net: "a.b.c.".
    netnamespaces(const std::string& prefix, const std::string& net)
        : tag_(prefix + std::to_string(getpid() % 100000)), link_(prefix.substr(0, 2) + "q"), net_(net) {}
    ~netnamespaces() {
        for (const std::string& n : made_)
            sh("ip netns del " + n);
    }
    netnamespaces(const netnamespaces&) = delete;
    netnamespaces& operator=(const netnamespaces&) = delete;

    std::string name(const std::string& role) const { return tag_ + role; }
    // The bridge's namespace, its bridge up.
    bool makebridge() {
        made_.push_back(name("x"));
        return sh("ip netns add " + name("x")) && sh("ip -n " + name("x") + " link add br0 type bridge") &&
               sh("ip -n " + name("x") + " link set br0 up");
    }
    // A namespace on the bridge with the host number, its interface and loopback up.
    bool join(const std::string& role, int host) {
        const std::string a = name(role), b = link_ + tag_.substr(3) + role;
        made_.push_back(name(role));
        return sh("ip netns add " + name(role)) && sh("ip link add " + a + " type veth peer name " + b) &&
               sh("ip link set " + a + " netns " + name(role)) && sh("ip link set " + b + " netns " + name("x")) &&
               sh("ip -n " + name("x") + " link set " + b + " master br0 up") &&
               sh("ip -n " + name(role) + " addr add " + net_ + std::to_string(host) + "/24 dev " + a) &&
               sh("ip -n " + name(role) + " link set " + a + " up") && sh("ip -n " + name(role) + " link set lo up");
    }
    static bool sh(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

private:
    std::string tag_, link_, net_;
    std::vector<std::string> made_;
};

} // namespace testsupport
