#include "ber/theory/error_events.h"

#include "ber/theory/theory.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>

namespace {

// A depth-first search over e, place by place, pruned where the squared
// distance of the outputs already fixed passes the limit; distances in
// tap units squared, ||h * e||^2.
class Search {
public:
    Search(const Target& target, int maxLength) : h_(target.Taps), maxLength_(maxLength) {}

    // Calls visit(e, closed squared distance) for every event whose closed
    // distance is within `limit`, and open(e, partial) for the paths of
    // exactly openLength places that have not merged, within the limit.
    void Run(double limit, const std::function<void(const std::vector<int>&, double)>& closed,
             int openLength = 0, const std::function<void(const std::vector<int>&, double)>& open = {}) {
        limit_ = limit * (1 + 1e-9);
        closed_ = closed;
        open_ = open;
        openLength_ = openLength;
        e_.assign(1, 1);
        Extend(Output(0), 0);
    }

private:
    // Output k of h * e with e as it stands (later places zero).
    double Output(int k) const {
        double y = 0;
        for (std::size_t j = 0; j < h_.size(); ++j) {
            const int i = k - static_cast<int>(j);
            if (i >= 0 && i < static_cast<int>(e_.size())) y += h_[j] * e_[static_cast<std::size_t>(i)];
        }
        return y;
    }

    // e_ holds places 0 ... n - 1, the outputs up to n - 1 summed in
    // `partial`; `zeros` trailing zeros.
    void Extend(double partial, int zeros) {
        const int n = static_cast<int>(e_.size());
        const int memory = static_cast<int>(h_.size()) - 1;
        if (partial > limit_) return;
        if (zeros == 0 && closed_) {
            double tail = partial;
            for (int k = n; k < n + memory; ++k) tail += Output(k) * Output(k);
            if (tail <= limit_) closed_(e_, tail);
        }
        if (openLength_ > 0 && n == openLength_) {
            if (open_) open_(e_, partial);
            return;
        }
        if (n >= maxLength_ && openLength_ == 0) return;
        for (int v : {0, 1, -1}) {
            if (v == 0 && zeros + 1 >= memory) continue;
            e_.push_back(v);
            const double y = Output(n);
            Extend(partial + y * y, v == 0 ? zeros + 1 : 0);
            e_.pop_back();
        }
    }

    std::vector<double> h_;
    int maxLength_;
    double limit_ = 0;
    int openLength_ = 0;
    std::vector<int> e_;
    std::function<void(const std::vector<int>&, double)> closed_, open_;
};

// The data bits an event gets wrong: |e| through the precoder's
// convolution, modulo 2, over the event and the Memory() places after it.
std::string DataErrors(const Target& target, const std::vector<int>& e) {
    const int m = target.Memory();
    std::string out;
    for (int k = 0; k < static_cast<int>(e.size()) + m; ++k) {
        int bit = k < static_cast<int>(e.size()) ? (e[static_cast<std::size_t>(k)] != 0) : 0;
        for (int j = 1; j <= m; ++j) {
            if ((target.Precoder & (1u << j)) && k - j >= 0 && k - j < static_cast<int>(e.size())) {
                bit ^= e[static_cast<std::size_t>(k - j)] != 0;
            }
        }
        out += bit ? '1' : '0';
    }
    while (!out.empty() && out.back() == '0') out.pop_back();
    return out;
}

double Weight(const std::vector<int>& e) {
    int w = 0;
    for (int v : e) w += v != 0;
    return std::ldexp(2.0, -w);
}

constexpr double Scale = 2 * LevelPerTap;  // display units per tap unit of e's distance

}  // namespace

std::string ErrorEvent::Text() const {
    std::string s;
    for (int v : Pattern) s += v > 0 ? '+' : v < 0 ? '-' : '0';
    return s;
}

EventSearch SearchErrorEvents(const Target& target, double range, int maxLength) {
    Search search(target, maxLength);
    // The single flipped bit bounds the minimum from above.
    double best = 0;
    for (double t : target.Taps) best += t * t;
    search.Run(best, [&](const std::vector<int>&, double d2) { best = std::min(best, d2); });
    EventSearch result;
    result.MinDistance = Scale * std::sqrt(best);
    search.Run(best * range * range, [&](const std::vector<int>& e, double d2) {
        ErrorEvent event;
        event.Pattern = e;
        event.Distance = Scale * std::sqrt(d2);
        event.Multiplicity = Weight(e);
        event.DataPattern = DataErrors(target, e);
        event.BitErrors = static_cast<int>(std::count(event.DataPattern.begin(), event.DataPattern.end(), '1'));
        result.Events.push_back(std::move(event));
    });
    std::sort(result.Events.begin(), result.Events.end(), [](const ErrorEvent& a, const ErrorEvent& b) {
        if (std::fabs(a.Distance - b.Distance) > 1e-6 * a.Distance) return a.Distance < b.Distance;
        return a.Multiplicity * a.BitErrors > b.Multiplicity * b.BitErrors;
    });
    return result;
}

double UnionBoundBer(const EventSearch& search, double sigma) {
    double ber = 0;
    for (const ErrorEvent& e : search.Events) ber += e.Multiplicity * e.BitErrors * GaussianQ(e.Distance / (2 * sigma));
    return ber;
}

std::vector<ErrorEvent> DominantDataEvents(const EventSearch& search, int count) {
    std::vector<ErrorEvent> merged;
    for (const ErrorEvent& e : search.Events) {
        if (e.BitErrors == 0) continue;
        auto same = std::find_if(merged.begin(), merged.end(), [&](const ErrorEvent& m) {
            return m.DataPattern == e.DataPattern && std::fabs(m.Distance - e.Distance) <= 1e-6 * e.Distance;
        });
        if (same == merged.end()) {
            merged.push_back(e);
        } else {
            same->Multiplicity += e.Multiplicity;
        }
    }
    std::stable_sort(merged.begin(), merged.end(), [](const ErrorEvent& a, const ErrorEvent& b) {
        if (std::fabs(a.Distance - b.Distance) > 1e-6 * a.Distance) return a.Distance < b.Distance;
        return a.Multiplicity > b.Multiplicity;
    });
    if (static_cast<int>(merged.size()) > count) merged.resize(static_cast<std::size_t>(count));
    return merged;
}

std::vector<ExpectedPattern> ExpectedPatterns(const EventSearch& search, double sigma) {
    std::vector<ExpectedPattern> expected;
    for (const ErrorEvent& e : search.Events) {
        if (e.BitErrors == 0) continue;
        const double perBit = e.Multiplicity * GaussianQ(e.Distance / (2 * sigma));
        auto same = std::find_if(expected.begin(), expected.end(),
                                 [&](const ExpectedPattern& p) { return p.Pattern == e.DataPattern; });
        if (same == expected.end()) {
            expected.push_back({e.DataPattern, e.Distance, e.Multiplicity, perBit});
            continue;
        }
        same->PerBit += perBit;
        if (std::fabs(same->Distance - e.Distance) <= 1e-6 * e.Distance) {
            same->Multiplicity += e.Multiplicity;
        } else if (e.Distance < same->Distance) {
            same->Distance = e.Distance;
            same->Multiplicity = e.Multiplicity;
        }
    }
    std::stable_sort(expected.begin(), expected.end(),
                     [](const ExpectedPattern& a, const ExpectedPattern& b) { return a.PerBit > b.PerBit; });
    return expected;
}

double UnmergedBer(const Target& target, int delay, double sigma) {
    // Paths of delay + 1 places, open at the end: the detector decides the
    // first place's data bit, wrong on such a path, before it closes. Those
    // farther than the closed events' minimum distance are left out: they
    // are rarer than the closed events by their distance as well as by the
    // sent bits they need.
    double limit = 0;
    for (double t : target.Taps) limit += t * t;
    Search search(target, delay + 1);
    search.Run(limit, [&](const std::vector<int>&, double d2) { limit = std::min(limit, d2); });
    double ber = 0;
    search.Run(limit, {}, delay + 1, [&](const std::vector<int>& e, double d2) {
        ber += Weight(e) * GaussianQ(Scale * std::sqrt(d2) / (2 * sigma));
    });
    return ber;
}

int ChooseDecisionDelay(const Target& target, int maxDelay) {
    const EventSearch events = SearchErrorEvents(target);
    // The noise at which the union bound is 1e-12, by bisection on its
    // logarithm.
    double low = 1e-3, high = 1e3;
    for (int i = 0; i < 100; ++i) {
        const double mid = std::sqrt(low * high);
        (UnionBoundBer(events, mid) < 1e-12 ? low : high) = mid;
    }
    const double sigma = low;
    const double allowed = 0.1 * UnionBoundBer(events, sigma);
    // The unmerged paths' rate falls as the delay grows: bisect on it.
    int lo = target.Memory(), hi = maxDelay;
    if (UnmergedBer(target, hi, sigma) >= allowed) return maxDelay;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (UnmergedBer(target, mid, sigma) < allowed) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    return lo;
}

const EventSearch& SharedEventSearch(const Target& target) {
    static std::mutex mutex;
    static std::map<std::pair<std::vector<double>, unsigned>, EventSearch> searches;
    const std::pair key{target.Taps, target.Precoder};
    std::lock_guard lock(mutex);
    auto found = searches.find(key);
    if (found == searches.end()) found = searches.emplace(key, SearchErrorEvents(target)).first;
    return found->second;
}

double TargetUnionBound(const Target& target, double sigma) { return UnionBoundBer(SharedEventSearch(target), sigma); }
