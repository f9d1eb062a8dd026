-- wrk script: score writes of twelve-stage runs won on decision, each with a score a real run of
-- that kind can have: the sum of twelve stage scores, each drawn between a decision win's 10
-- points and a stage's best of 157 (so scores cluster around 1,000 and many runs tie, as in a
-- real ranking). BASE_QUERY comes from the environment. At the end it prints how many writes were
-- answered with a counted place and how many "below 1000th" (which needs no count).
local base = os.getenv("BASE_QUERY")
local threads = {}

function setup(thread)
  table.insert(threads, thread)
end

function init(args)
  math.randomseed(os.time() + tonumber(tostring({}):sub(8), 16))
  placed, below = 0, 0
end

function request()
  local score = 0
  for _ = 1, 12 do score = score + math.random(10, 157) end
  return wrk.format("GET", base .. "&score_sum=" .. score ..
    "&count_ko=0&count_decision=12&count_shorttime_ko=0&count_fulltime_ko=0&count_counter_ko=0" ..
    "&count_impact_ko=0&count_scratcher=0&count_sweet=0&count_first=0&count_first_c=0" ..
    "&count_untouchble=0&count_head_shot=0&count_retry=0&count_free01=0&count_free02=0" ..
    "&count_free03=0&count_free04=0")
end

function response(status, headers, body)
  if status == 200 then
    if body:find("below", 1, true) then below = below + 1 else placed = placed + 1 end
  end
end

function done(summary, latency, requests)
  local p, b = 0, 0
  for _, t in ipairs(threads) do
    p = p + t:get("placed")
    b = b + t:get("below")
  end
  io.write(string.format("places counted %d, below 1000th %d\n", p, b))
end
