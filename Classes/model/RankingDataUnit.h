// One row of the online ranking, as the ranking reply gives it.
#pragma once

#include <string>

struct RankingDataUnit {
    int rank = 0;
    std::string id;
    std::string userId;
    std::string nickname;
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
    int countFree01 = 0;
    int countFree02 = 0;
    int countFree03 = 0;
    int countFree04 = 0;
    std::string entryDate;
};
