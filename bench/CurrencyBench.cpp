// Amounts benchmark: the exact arithmetic of amounts (foundation/
// CurrencyMath.h: 128-bit products and quotients, rounded once, halves to
// even, overflow checked) against plain int64 fixed-point code doing the same
// mix with truncating division and no checks, on the same inputs.
//
//   kalmor_bench_amounts [--runs=5] [--ops=10000000]
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "BenchSupport.h"
#include "foundation/CurrencyMath.h"

using namespace kalmor;
using namespace kalmor::bench;

namespace {

struct Input {
    int64_t a, b;     // amounts (scaled), |a| below 10^11, b above 0
    int64_t minutes;  // 1 .. 600
    double factor;    // an exchange rate
};

std::vector<Input> Inputs(size_t n) {
    std::mt19937_64 random(42);
    std::uniform_int_distribution<int64_t> amount(-1000000000, 1000000000), positive(1, 5000000), minutes(1, 600);
    std::uniform_real_distribution<double> rate(0.5, 2.0);
    std::vector<Input> inputs(n);
    for (Input& in : inputs) in = {amount(random), positive(random), minutes(random), rate(random)};
    return inputs;
}

// Eight kinds of operation in turn: sum, product, minutes at a rate,
// quotient, percentage, exchange, rounding to 0.05, a count.
int64_t Exact(const std::vector<Input>& inputs, size_t ops) {
    int64_t check = 0;
    const Currency step = Currency::FromScaled(500);
    for (size_t i = 0; i < ops; ++i) {
        const Input& in = inputs[i % inputs.size()];
        const Currency a = Currency::FromScaled(in.a), b = Currency::FromScaled(in.b);
        Currency r;
        switch (i & 7) {
        case 0: r = curr::Add(a, b); break;
        case 1: r = curr::Mul(a, b); break;
        case 2: r = curr::MinutesAtRate(in.minutes, b); break;
        case 3: r = curr::Div(a, b); break;
        case 4: r = curr::Percent(a, b); break;
        case 5: r = curr::MulFactor(a, in.factor); break;
        case 6: r = curr::RoundToStep(a, step); break;
        default: r = curr::MulInt(a, in.minutes); break;
        }
        check += r.Scaled;
    }
    return check;
}

int64_t Plain(const std::vector<Input>& inputs, size_t ops) {
    int64_t check = 0;
    for (size_t i = 0; i < ops; ++i) {
        const Input& in = inputs[i % inputs.size()];
        int64_t r;
        switch (i & 7) {
        case 0: r = in.a + in.b; break;
        case 1: r = in.a * in.b / 10000; break;
        case 2: r = in.b * in.minutes / 60; break;
        case 3: r = in.a * 10000 / in.b; break;
        case 4: r = in.a * in.b / 1000000; break;
        case 5: r = static_cast<int64_t>(static_cast<double>(in.a) * in.factor); break;
        case 6: r = (in.a >= 0 ? in.a + 250 : in.a - 250) / 500 * 500; break;
        default: r = in.a * in.minutes; break;
        }
        check += r;
    }
    return check;
}

template <class F>
double Time(int runs, F&& f, int64_t& check) {
    return MedianOf(runs, [&] {
        const double start = Seconds();
        check = f();
        return Seconds() - start;
    });
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = static_cast<int>(Option(argc, argv, "runs", 5));
    const size_t ops = static_cast<size_t>(Option(argc, argv, "ops", 10000000));
    const std::vector<Input> inputs = Inputs(1 << 16);
    int64_t exactCheck = 0, plainCheck = 0;
    const double exact = Time(runs, [&] { return Exact(inputs, ops); }, exactCheck);
    const double plain = Time(runs, [&] { return Plain(inputs, ops); }, plainCheck);
    std::printf("%zu mixed operations (median of %d runs)\n", ops, runs);
    std::printf("  exact amounts     %8.1f ms  %6.2f ns/op  (check %lld)\n", exact * 1e3, exact * 1e9 / ops,
                static_cast<long long>(exactCheck));
    std::printf("  plain int64       %8.1f ms  %6.2f ns/op  (check %lld)\n", plain * 1e3, plain * 1e9 / ops,
                static_cast<long long>(plainCheck));
    std::printf("  ratio             %8.2f\n", exact / plain);
    return 0;
}
