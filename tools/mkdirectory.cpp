// Builds the directory database the program embeds: the invented sample town, or the
// entries of a CSV file.

#include "CsvDirectory.h"
#include "DirectoryWriter.h"
#include "SampleTown.h"

#include <charconv>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace {

// The defaults named in this text are only words; build() holds the ones that take effect, so
// change both together.
constexpr std::string_view usage = "usage: mkdirectory --out FILE [--csv FILE] [--count N] [--seed S]\n"
                                   "  --out FILE   the database to write (replaced)\n"
                                   "  --csv FILE   take the entries from FILE instead of generating the sample town\n"
                                   "  --count N    entries of the sample town (default 42869)\n"
                                   "  --seed S     seed of the sample town (default 1979)\n";

// Marks a bad command line, which main answers with the usage text and exit status 2; other
// standard exceptions give 1. As it derives from std::runtime_error, its handler must stay ahead
// of the one for std::exception.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Options {
    std::string out;
    std::optional<std::string> csv;
    // Count and seed stay empty unless given, so parseOptions can refuse an explicit --seed 1979
    // beside --csv although it equals the default.
    std::optional<std::int64_t> count;
    std::optional<std::uint64_t> seed;
};

template <typename Number> Number parseNumber(std::string_view option, std::string_view text)
{
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    bool negative = false;
    if constexpr (std::is_signed_v<Number>)
        negative = value < 0;
    // The whole text must be consumed: "12x" stops at the x and is refused, as is a number too
    // large for the type. For an unsigned type from_chars itself rejects "-5"; for a signed one it
    // yields -5, which the negative flag catches.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || negative)
        throw UsageError(std::string(option) + " wants a non-negative number, not '" + std::string(text) + "'");
    return value;
}

Options parseOptions(std::span<char *> arguments)
{
    Options options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view option = arguments[i];
        if (option == "--help" || option == "-h") {
            std::cout << usage;
            std::exit(0);
        }
        // Help takes no value and so is handled before this check. Everything else needs a
        // follower, so a lone "--foo" is reported as wanting a value, not as unknown.
        if (i + 1 == arguments.size())
            throw UsageError(option.starts_with("--") ? std::string(option) + " wants a value"
                                                      : "unexpected argument '" + std::string(option) + "'");
        // Steps past the value, whatever it looks like: "--out --csv" names an output file
        // "--csv". A repeated option replaces the earlier value.
        const std::string_view value = arguments[++i];
        if (option == "--out")
            options.out = value;
        else if (option == "--csv")
            options.csv = value;
        else if (option == "--count")
            options.count = parseNumber<std::int64_t>(option, value);
        else if (option == "--seed")
            options.seed = parseNumber<std::uint64_t>(option, value);
        else
            throw UsageError("unknown option '" + std::string(option) + "'");
    }
    if (options.out.empty())
        throw UsageError("--out is required");
    if (options.csv && (options.count || options.seed))
        throw UsageError("--count and --seed shape the sample town, not a CSV file");
    return options;
}

void build(const Options &options)
{
    DirectoryWriter writer(options.out);
    DirectoryEntry entry;
    if (options.csv) {
        CsvDirectory csv(*options.csv);
        while (csv.next(entry))
            writer.add(entry);
    } else {
        SampleTown town(options.seed.value_or(1979));
        const std::int64_t count = options.count.value_or(42869);
        // The entry's own code is the loop counter, running from 1 to count inclusive, so the
        // calls in the body must leave it unchanged. With --count 0 nothing is added, yet the
        // commit still runs.
        for (entry.code = 1; entry.code <= count; ++entry.code) {
            town.next(entry);
            writer.add(entry);
        }
    }
    // Reached only once all entries are added; an exception from reading or adding skips it.
    writer.commit();
}

}  // namespace

int main(int argc, char **argv)
{
    try {
        build(parseOptions(std::span(argv + 1, static_cast<std::size_t>(argc - 1))));
        return 0;
    } catch (const UsageError &error) {
        std::cerr << "mkdirectory: " << error.what() << '\n' << usage;
        return 2;
    } catch (const std::exception &error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
}
