// One row of the online ranking, as the ranking reply gives it.
#pragma once

#include <string>
#include <utility>

// Carries one ranking row as plain values from the reply reader to whoever shows the list. readRow
// fills it through the long constructor once all the required members have been found, then sets
// the verified mark separately because that one is optional. The rank is not read from the reply
// but comes from the row's position in it.
struct RankingDataUnit {
    // Has to be asked for, since declaring the other constructor suppresses the implicit one.
    RankingDataUnit() = default;
    // All 25 values in field order.
    RankingDataUnit(int rank, std::string id, std::string userId, std::string nickname, std::string code01,
                    std::string code02, int scoreSum, int countKo, int countShorttimeKo, int countFulltimeKo,
                    int countImpactKo, int countCounterKo, int countDecision, int countRetry,
                    int countScratcher, int countSweet, int countUntouchble, int countFirst, int countFirstC,
                    int countHeadShot, int countFree01, int countFree02, int countFree03, int countFree04,
                    std::string entryDate)
        : rank(rank),
          id(std::move(id)),
          userId(std::move(userId)),
          nickname(std::move(nickname)),
          code01(std::move(code01)),
          code02(std::move(code02)),
          scoreSum(scoreSum),
          countKo(countKo),
          countShorttimeKo(countShorttimeKo),
          countFulltimeKo(countFulltimeKo),
          countImpactKo(countImpactKo),
          countCounterKo(countCounterKo),
          countDecision(countDecision),
          countRetry(countRetry),
          countScratcher(countScratcher),
          countSweet(countSweet),
          countUntouchble(countUntouchble),
          countFirst(countFirst),
          countFirstC(countFirstC),
          countHeadShot(countHeadShot),
          countFree01(countFree01),
          countFree02(countFree02),
          countFree03(countFree03),
          countFree04(countFree04),
          entryDate(std::move(entryDate)) {}

    // Counted from 1 in parsed rows; 0 means a default-built row.
    int rank = 0;
    // Read from the reply's "id", while userId comes from "user_id"; the two are separate values.
    std::string id;
    std::string userId;
    std::string nickname;
    // scoreUrl sends the character name under the key code01 and the run title under code02.
    std::string code01;
    std::string code02;
    int scoreSum = 0;
    int countKo = 0;
    int countShorttimeKo = 0;
    int countFulltimeKo = 0;
    int countImpactKo = 0;
    int countCounterKo = 0;
    int countDecision = 0;
    int countRetry = 0;
    int countScratcher = 0;
    int countSweet = 0;
    int countUntouchble = 0;
    int countFirst = 0;
    int countFirstC = 0;
    int countHeadShot = 0;
    // scoreUrl sends these four as zeros, yet readRow still requires them in each row.
    int countFree01 = 0;
    int countFree02 = 0;
    int countFree03 = 0;
    int countFree04 = 0;
    std::string entryDate;
    // The ranking service re-simulated the run's uploaded replay and found the submitted score
    // (false when the reply does not say).
    bool verified = false;
};
