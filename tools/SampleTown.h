#pragma once

#include "DirectoryEntry.h"

#include <cstdint>
#include <vector>

// A 64-bit splitmix generator: its sequence is fixed by its code, unlike the standard
// distributions, whose output differs between library versions.
class SplitMix64 {
public:
    explicit SplitMix64(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }
    std::uint64_t below(std::uint64_t bound) { return next() % bound; }
    int between(int lowest, int highest) { return lowest + static_cast<int>(below(highest - lowest + 1)); }
    bool chance(std::uint64_t times, std::uint64_t outOf) { return below(outOf) < times; }

private:
    std::uint64_t state_;
};

// The invented town of Мирославск and its villages: people, organisations with several
// numbers each, and the untidy values real directories carry.
class SampleTown {
public:
    explicit SampleTown(std::uint64_t seed);

    // Fills every text of the entry; the caller numbers it.
    void next(DirectoryEntry &entry);

private:
    void makeBlock();
    void makePerson(DirectoryEntry &entry, std::string_view category);
    void makeOrganisation(bool inVillage);
    void setTownAddress(DirectoryEntry &entry);
    void setVillageAddress(DirectoryEntry &entry, std::size_t village, bool mayHaveStreet);
    std::size_t pickVillage();
    std::string personName();
    int reservePhone(int lowest, int highest, int near = -1);
    void setEmpty(Text &text);
    void spellYo(std::string &text);
    void untidy(DirectoryEntry &entry);

    SplitMix64 rng_;
    std::vector<bool> phoneTaken_;
    std::vector<int> cityKindsMade_;
    std::vector<int> villageKindsMade_;
    std::vector<DirectoryEntry> block_;
    std::size_t blockSize_ = 0;
    std::size_t taken_ = 0;
};
