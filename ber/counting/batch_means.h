// The interval of a rate measured as the mean of independent blocks' rates
// ("batch means"). Errors that come in bursts stay within their block, so
// the spread of the blocks' rates shows the spread of their mean honestly,
// however the errors within a block hang together; importance sampling's
// weighted counts get their interval this way.
#pragma once

#include "ber/counting/interval.h"

#include <cstdint>
#include <optional>

class BatchMeans {
public:
    // The next block's rate; blocks are added in block order, so that the
    // sums come out the same bit for bit however the blocks were shared out.
    void Add(double rate);

    std::uint64_t Count() const { return count_; }
    double Mean() const { return mean_; }

    // Half the width of the 95 % interval: Student's t quantile for
    // Count() - 1 degrees of freedom times the standard error of the mean;
    // none below two blocks.
    std::optional<double> HalfWidth() const;

    // Mean() +- HalfWidth(), the lower end no less than 0.
    std::optional<RateInterval> Interval() const;

private:
    std::uint64_t count_ = 0;
    double mean_ = 0;
    double squares_ = 0;  // the sum of squared deviations from the mean (Welford)
};

// The 0.975 quantile of Student's t distribution with `dof` degrees of
// freedom (1 or more): exact for 1 and 2, and from the Cornish-Fisher
// expansion beyond (Abramowitz and Stegun 26.7.5), within 0.2 % from 3.
double StudentQuantile975(double dof);
