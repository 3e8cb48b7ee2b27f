-- Loads a saved session, checks that Ardour lists each named VST 3 preset of
-- the plug-in on the track "Compressed", loads one of them and saves:
--   ardour7-lua load-preset.lua SESSION_DIR NAME PRESET [LISTED ...]

local dir, name, preset = arg[1], arg[2], arg[3]

local function fail(msg)
  print("load-preset: " .. msg)
  os.exit(1)
end

if not (dir and name and preset) then fail("usage: load-preset.lua SESSION_DIR NAME PRESET [LISTED ...]") end
-- (Ardour's Lua tool gives no arg[0]: the script's own path names its folder.)
dofile(debug.getinfo(1, "S").source:match("^@(.*/)") .. "open-session.lua")
local proc, _, plugin = open_compressed(dir, name, fail)

for i = 4, #arg do
  local listed = plugin:preset_by_label(arg[i])
  if not listed then fail("Ardour does not list the preset " .. arg[i]) end
  print("listed " .. listed.uri)
end

local record = plugin:preset_by_label(preset)
if not record then fail("Ardour does not list the preset " .. preset) end
if not plugin:load_preset(record) then fail("Ardour could not load the preset " .. preset) end
-- As with parameter changes, the plug-in sees the preset in the next
-- process cycles; the session is saved after them.
sleep(1)
for p = 0, plugin:parameter_count() - 1 do
  if plugin:parameter_is_input(p) then
    print(string.format("  %s = %g", plugin:parameter_label(p), ARDOUR.LuaAPI.get_processor_param(proc, p, true)))
  end
end
Session:save_state("", false, false, false, false, false)
close_session()
print("saved with the preset " .. preset)
