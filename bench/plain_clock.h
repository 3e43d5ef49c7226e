// What the programs timed with a plain clock share: the clock, medians and
// their "--name=value" options.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace qelbench {

using Clock = std::chrono::steady_clock;

// Nanoseconds since start.
inline double Since(Clock::time_point start) {
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The value of --name=VALUE, or fallback when it is not given.
inline std::string Option(int argc, char** argv, const char* name, const char* fallback) {
    const std::string prefix = std::string("--") + name + "=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0) return argv[i] + prefix.size();
    }
    return fallback;
}

// A list "256,2048" of catalogue sizes (1 to 32768), sorted.
inline std::vector<int> Sizes(const std::string& list) {
    std::vector<int> sizes;
    for (std::size_t at = 0; at < list.size();) {
        std::size_t end = list.find(',', at);
        if (end == std::string::npos) end = list.size();
        const int n = std::atoi(list.substr(at, end - at).c_str());
        if (n > 0 && n <= 32768) sizes.push_back(n);
        at = end + 1;
    }
    std::sort(sizes.begin(), sizes.end());
    return sizes;
}

}  // namespace qelbench
