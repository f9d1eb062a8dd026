-- wrk script: score writes, each with a random score of its own (a run of twelve wins on
-- decision, whose score may lie anywhere in a wide range). BASE_QUERY comes from the environment.
local base = os.getenv("BASE_QUERY")
math.randomseed(os.time() + tonumber(tostring({}):sub(8), 16))
request = function()
  return wrk.format("GET", base .. "&score_sum=" .. math.random(1, 1000000) ..
    "&count_ko=0&count_decision=12&count_shorttime_ko=0&count_fulltime_ko=0&count_counter_ko=0" ..
    "&count_impact_ko=0&count_scratcher=0&count_sweet=0&count_first=0&count_first_c=0" ..
    "&count_untouchble=0&count_head_shot=0&count_retry=0&count_free01=0&count_free02=0" ..
    "&count_free03=0&count_free04=0")
end
