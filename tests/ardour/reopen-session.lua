-- Opens a saved session, reads back every input setting of the plug-in on
-- the track "Compressed" and Ardour's own switch for it, then saves the
-- session again:
--   ardour7-lua reopen-session.lua SESSION_DIR NAME Title=value ... [bypassed]
-- Every input parameter Ardour lists must be named. Switches must come back
-- exactly; the rest within a millionth (2^-20) of their range: Ardour hands
-- values to a plug-in and keeps them as floats (24 bits), which moves them
-- far less, so anything beyond is a real change. "bypassed" says that
-- Ardour's switch must read off. A difference is printed as a line starting
-- "differs:" and the session is saved all the same.

local dir, name = arg[1], arg[2]

local function fail(msg)
  print("reopen-session: " .. msg)
  os.exit(1)
end

if not (dir and name) then fail("usage: reopen-session.lua SESSION_DIR NAME Title=value ... [bypassed]") end
local wanted, bypassed = {}, false
for i = 3, #arg do
  local title, value = arg[i]:match("^(.-)=(.*)$")
  if arg[i] == "bypassed" then
    bypassed = true
  elseif title and tonumber(value) then
    wanted[title] = tonumber(value)
  else
    fail("cannot read the setting " .. arg[i])
  end
end

-- (Ardour's Lua tool gives no arg[0]: the script's own path names its folder.)
dofile(debug.getinfo(1, "S").source:match("^@(.*/)") .. "open-session.lua")
local proc, insert, plugin = open_compressed(dir, name, fail)

-- A user opens a session and plays it before saving: the plug-in runs a
-- while with what it restored.
sleep(1)

local differences = 0
local function differs(msg)
  print("differs: " .. msg)
  differences = differences + 1
end

-- (Ardour's Lua calls address the n-th control; see make-session.lua.)
local n = 0
for p = 0, plugin:parameter_count() - 1 do
  if plugin:parameter_is_control(p) then
    if plugin:parameter_is_input(p) then
      local title = plugin:parameter_label(p)
      local got = ARDOUR.LuaAPI.get_processor_param(proc, n, true)
      local _, descriptor = plugin:get_parameter_descriptor(p, ARDOUR.ParameterDescriptor())
      local d = descriptor[2]
      local want = wanted[title]
      wanted[title] = nil
      if want == nil then
        differs(string.format("%s = %.9g, a setting the check does not know", title, got))
      else
        local tolerance = d.toggled and 0 or (d.upper - d.lower) * 2 ^ -20
        print(string.format("  %s = %.9g (set %.9g)", title, got, want))
        if math.abs(got - want) > tolerance then
          differs(string.format("%s is %.9g, was set to %.9g (tolerance %.3g)", title, got, want, tolerance))
        end
      end
    end
    n = n + 1
  end
end
for title, _ in pairs(wanted) do differs("Ardour lists no parameter titled " .. title) end

print(string.format("  Ardour's switch: %s (set %s)", insert:enabled() and "on" or "off", bypassed and "off" or "on"))
if insert:enabled() == bypassed then differs("Ardour's switch for the plug-in came back " .. (bypassed and "on" or "off")) end

Session:save_state("", false, false, false, false, false)
close_session()
print(string.format("saved again, %d difference(s)", differences))
