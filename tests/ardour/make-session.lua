-- Builds an Ardour session that plays one stereo file through qz HV2R, and
-- the same file on a second track without any plug-in (the control):
--   ardour7-lua make-session.lua SESSION_DIR NAME INPUT.wav FRAMES RATE VST3|LV2 [Title=value ...] [bypassed]
-- "bypassed" turns the plug-in off with Ardour's own switch (the mixer
-- strip's), which Ardour hands to the plug-in's Bypass.
-- The master bus gets four channels: 1 and 2 carry the plug-in's track, 3
-- and 4 the control's, so one export renders both and the control shows
-- whether Ardour rendered that run faithfully.
-- Ardour 7 cannot import audio headless, so the tracks, the plug-in and its
-- settings are made here and saved; the file then goes into the saved session
-- XML as an external source with one region per track from the session start.

local dir, name, input = arg[1], arg[2], arg[3]
local frames, rate, edition = tonumber(arg[4]), tonumber(arg[5]), arg[6]
local plugin_ids = {
  VST3 = { id = "5A8C3E217B4F4D929E16A0C341D7B58E", type = ARDOUR.PluginType.VST3 },
  LV2 = { id = "urn:quazelsoft:qz-hv2r", type = ARDOUR.PluginType.LV2 },
}

local function fail(msg)
  print("make-session: " .. msg)
  os.exit(1)
end

if not (dir and name and input and frames and rate and plugin_ids[edition]) then
  fail("usage: make-session.lua SESSION_DIR NAME INPUT.wav FRAMES RATE VST3|LV2 [Title=value ...] [bypassed]")
end
local plugin_id = plugin_ids[edition]

if not AudioEngine:set_backend("None (Dummy)", "", "") then fail("no Dummy back end") end
if not create_session(dir, name, rate) then fail("cannot create the session") end

local tracks = Session:new_audio_track(2, 2, nil, 1, "Compressed", ARDOUR.PresentationInfo.max_order,
                                       ARDOUR.TrackMode.Normal, true)
if tracks:size() ~= 1 then fail("cannot add a stereo track") end
local track = tracks:front()

local proc = ARDOUR.LuaAPI.new_plugin(Session, plugin_id.id, plugin_id.type, "")
if proc:isnil() then fail("Ardour does not know the " .. edition .. " plug-in " .. plugin_id.id .. " (not scanned?)") end
if track:add_processor_by_index(proc, 0, nil, true) ~= 0 then fail("cannot insert the plug-in") end
local insert = proc:to_insert()
local plugin = insert:plugin(0)
print(string.format("inserted %s (%s), latency %d", plugin:name(), plugin:unique_id(), insert:signal_latency()))

-- Ardour's Lua calls address the n-th control (for LV2 the audio ports
-- count among the parameters but not among the controls).
local control_params = {}
for p = 0, plugin:parameter_count() - 1 do
  if plugin:parameter_is_control(p) then control_params[#control_params + 1] = p end
end

-- Settings arrive as Title=value in the plug-in's own units (Ardour shows
-- VST 3 parameters and LV2 ports as plain values).
local function set(setting)
  if setting == "bypassed" then
    insert:enable(false)
    if insert:enabled() then fail("Ardour's switch does not turn the plug-in off") end
    return
  end
  local title, value = setting:match("^(.-)=(.*)$")
  local which = nil
  for n, p in ipairs(control_params) do
    if plugin:parameter_is_input(p) and plugin:parameter_label(p) == title then which = n - 1 end
  end
  if not which then fail("no parameter titled " .. tostring(title)) end
  if not ARDOUR.LuaAPI.set_processor_param(proc, which, tonumber(value)) then
    fail("cannot set " .. setting)
  end
end
for i = 7, #arg do set(arg[i]) end

-- The control: the same file on a track of its own, to master channels 3
-- and 4.
local master = Session:master_out()
-- (The master's outputs follow its inputs; adding an input may add one.)
local audio = ARDOUR.DataType("audio")
while master:input():n_ports():n_audio() < 4 do
  if master:input():add_port("", nil, audio) ~= 0 then fail("cannot add a master bus input") end
end
while master:output():n_ports():n_audio() < 4 do
  if master:output():add_port("", nil, audio) ~= 0 then fail("cannot add a master bus output") end
end
if master:input():n_ports():n_audio() ~= 4 or master:output():n_ports():n_audio() ~= 4 then
  fail("cannot give the master bus four channels")
end
-- Four in, four out would get a surround panner that mixes the channels:
-- bypassed, it passes channel n to output n.
master:panner_shell():set_bypassed(true)
if not master:panner_shell():bypassed() then fail("cannot bypass the master bus panner") end
local controls = Session:new_audio_track(2, 2, nil, 1, "Bare", ARDOUR.PresentationInfo.max_order,
                                         ARDOUR.TrackMode.Normal, true)
if controls:size() ~= 1 then fail("cannot add the control track") end
local control = controls:front()

-- Parameter changes reach the plug-in in the next process cycles; saving
-- earlier stores the plug-in's old state, which overrides the values above
-- when the session loads.
-- Ardour connects new tracks to the master on a thread of its own, also
-- after this script has moved the connections: the control's are made after
-- the same wait, and every connection is checked before saving.
sleep(1)
control:output():disconnect_all(nil)
for c = 0, 1 do
  if control:output():audio(c):connect(master:input():audio(c + 2):name()) ~= 0 then
    fail("cannot connect the control track to master channel " .. (c + 3))
  end
end
for c = 0, 3 do
  for t, source in ipairs({ track, control }) do
    local port = source:output():audio(c % 2)
    local wanted = (t == (c < 2 and 1 or 2))
    if port:connected_to(master:input():audio(c):name()) ~= wanted then
      fail(string.format("master channel %d %s %s", c + 1, wanted and "lacks" or "also gets", port:name()))
    end
  end
end
print(string.format("master bus: %d inputs, %d outputs; channels 1 and 2 from %s, 3 and 4 from %s",
                    master:input():n_ports():n_audio(), master:output():n_ports():n_audio(),
                    track:name(), control:name()))
for n, p in ipairs(control_params) do
  if plugin:parameter_is_input(p) then
    print(string.format("  %s = %g", plugin:parameter_label(p), ARDOUR.LuaAPI.get_processor_param(proc, n - 1, true)))
  end
end
print("  Ardour's switch: " .. (insert:enabled() and "on" or "off"))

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
-- (Ardour may number a track's name: "Bare 1".)
for track, id in pairs({ Compressed = "900005", Bare = "900006" }) do
  xml, replaced = xml:gsub('(<Playlist id="[0-9]+" name="' .. track .. '[^"]*" [^>]-)/>', function(head)
    return head .. '>\n      <Region name="input.' .. id .. '" whole-file="0" id="' .. id .. '" ' .. region
      .. '/>\n    </Playlist>'
  end, 1)
  if replaced ~= 1 then fail("session file has no playlist for the track " .. track) end
end

f = io.open(file, "w") or fail("cannot write " .. file)
f:write(xml)
f:close()
print("added " .. input .. " (" .. frames .. " frames) as an external source")
