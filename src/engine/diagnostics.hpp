#pragma once
// Named measurement series ("render/main_pass/elapsed_gpu"), each with a bounded history of its
// latest values, for probes and reports.
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct DiagnosticsStore {
    struct Series {
        std::string path;
        std::deque<double> history;  // oldest first

        double mean() const {
            double sum = 0.0;
            for (double v : history) sum += v;
            return history.empty() ? 0.0 : sum / double(history.size());
        }
    };
    std::vector<Series> series;  // in the order they were first measured
    std::size_t max_history = 120;

    void add(std::string_view path, double value) {
        Series* s = nullptr;
        for (Series& x : series)
            if (x.path == path) s = &x;
        if (!s) s = &series.emplace_back(Series{std::string(path), {}});
        s->history.push_back(value);
        while (s->history.size() > max_history) s->history.pop_front();
    }
};

}  // namespace engine
