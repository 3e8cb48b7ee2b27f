-- Builds an Ardour session that plays one stereo file through qz HV2R:
--   ardour7-lua make-session.lua SESSION_DIR NAME INPUT.wav FRAMES RATE [Title=value ...]
-- Ardour 7 cannot import audio headless, so the track, the plug-in and its
-- settings are made here and saved; the file then goes into the saved session
-- XML as an external source with one region from the session start.

local dir, name, input = arg[1], arg[2], arg[3]
local frames, rate = tonumber(arg[4]), tonumber(arg[5])
local class_id = "5A8C3E217B4F4D929E16A0C341D7B58E"

local function fail(msg)
  print("make-session: " .. msg)
  os.exit(1)
end

if not (dir and name and input and frames and rate) then
  fail("usage: make-session.lua SESSION_DIR NAME INPUT.wav FRAMES RATE [Title=value ...]")
end

if not AudioEngine:set_backend("None (Dummy)", "", "") then fail("no Dummy back end") end
if not create_session(dir, name, rate) then fail("cannot create the session") end

local tracks = Session:new_audio_track(2, 2, nil, 1, "Compressed", ARDOUR.PresentationInfo.max_order,
                                       ARDOUR.TrackMode.Normal, true)
if tracks:size() ~= 1 then fail("cannot add a stereo track") end
local track = tracks:front()

local proc = ARDOUR.LuaAPI.new_plugin(Session, class_id, ARDOUR.PluginType.VST3, "")
if proc:isnil() then fail("Ardour does not know the plug-in " .. class_id .. " (scan cache missing?)") end
if track:add_processor_by_index(proc, 0, nil, true) ~= 0 then fail("cannot insert the plug-in") end
local insert = proc:to_insert()
local plugin = insert:plugin(0)
print(string.format("inserted %s (%s), latency %d", plugin:name(), plugin:unique_id(), insert:signal_latency()))

-- Settings arrive as Title=value in the plug-in's own units (Ardour shows
-- VST 3 parameters as plain values).
for i = 6, #arg do
  local title, value = arg[i]:match("^(.-)=(.*)$")
  local index = nil
  for p = 0, plugin:parameter_count() - 1 do
    if plugin:parameter_is_input(p) and plugin:parameter_label(p) == title then index = p end
  end
  if not index then fail("no parameter titled " .. tostring(title)) end
  if not ARDOUR.LuaAPI.set_processor_param(proc, index, tonumber(value)) then
    fail("cannot set " .. arg[i])
  end
end

-- Parameter changes reach the plug-in in the next process cycles; saving
-- earlier stores the plug-in's old state, which overrides the values above
-- when the session loads.
sleep(1)
for p = 0, plugin:parameter_count() - 1 do
  if plugin:parameter_is_input(p) then
    print(string.format("  %s = %g", plugin:parameter_label(p), ARDOUR.LuaAPI.get_processor_param(proc, p, true)))
  end
end

Session:save_state("", false, false, false, false, false)
close_session()

-- Timeline positions are superclock ticks ("a" prefix).
local ticks = 282240000 // rate
local length = string.format("a%d", frames * ticks)
local file = dir .. "/" .. name .. ".ardour"
local f = io.open(file, "r") or fail("cannot read " .. file)
local xml = f:read("a")
f:close()

local function escape(s)
  return (s:gsub("&", "&amp;"):gsub('"', "&quot;"):gsub("<", "&lt;"):gsub(">", "&gt;"))
end
local path = escape(input)

local replaced
local function replace(pattern, text)
  xml, replaced = xml:gsub(pattern, function() return text end, 1)
  if replaced ~= 1 then fail("session file has no " .. pattern) end
end

-- Fades would shape the first and last milliseconds of the region and of the
-- transport; this comparison wants the file exactly as it is.
for _, option in ipairs({ "use%-region%-fades", "use%-transport%-fades", "use%-monitor%-fades" }) do
  replace('<Option name="' .. option .. '" value="1"/>', '<Option name="' .. option:gsub("%%", "") .. '" value="0"/>')
end

local region = 'muted="0" opaque="1" locked="0" video-locked="0" automatic="0" import="0" external="0"'
  .. ' sync-marked="0" left-of-split="0" right-of-split="0" hidden="0" position-locked="0" valid-transients="0"'
  .. ' start="a0" length="' .. length .. '@a0" sync-position="a0" ancestral-start="a0" ancestral-length="a0@a0"'
  .. ' stretch="1" shift="1" layering-index="0" tags="" contents="0" envelope-active="0" default-fade-in="0"'
  .. ' default-fade-out="0" fade-in-active="0" fade-out-active="0" scale-amplitude="1" type="audio"'
  .. ' first-edit="nothing" source-0="900001" source-1="900002" master-source-0="900001"'
  .. ' master-source-1="900002" channels="2"'

replace("<Sources/>", '<Sources>\n'
  .. '    <Source name="' .. path .. '" type="audio" flags="" id="900001" captured-for="" channel="0" origin="' .. path .. '" gain="1"/>\n'
  .. '    <Source name="' .. path .. '" type="audio" flags="" id="900002" captured-for="" channel="1" origin="' .. path .. '" gain="1"/>\n'
  .. '  </Sources>')
replace("<Regions/>", '<Regions>\n    <Region name="input" whole-file="1" id="900003" ' .. region .. '/>\n  </Regions>')
replace("<Locations/>", '<Locations>\n    <Location id="900004" name="session" start="a0" end="' .. length
  .. '" flags="IsSessionRange" locked="0" cue="0"/>\n  </Locations>')
xml, replaced = xml:gsub('(<Playlist id="[0-9]+" name="Compressed" [^>]-)/>', function(head)
  return head .. '>\n      <Region name="input.1" whole-file="0" id="900005" ' .. region .. '/>\n    </Playlist>'
end, 1)
if replaced ~= 1 then fail("session file has no playlist for the track") end

f = io.open(file, "w") or fail("cannot write " .. file)
f:write(xml)
f:close()
print("added " .. input .. " (" .. frames .. " frames) as an external source")
