-- Builds an Ardour session that plays one stereo file through qz HV2R, and
-- the same file on a second track without any plug-in (the control):
--   ardour7-lua make-session.lua SESSION_DIR NAME INPUT.wav FRAMES RATE VST3|LV2 [Title=value ...] [bypassed] [key:KEY.wav]
-- "bypassed" turns the plug-in off with Ardour's own switch (the mixer
-- strip's), which Ardour hands to the plug-in's Bypass.
-- "key:KEY.wav" (a stereo file of FRAMES frames) keys the plug-in: a third
-- track plays it and sends it, ahead of its fader, to a sidechain input
-- Ardour adds to the plug-in, which maps it to the plug-in's extra inputs
-- (VST 3: its auxiliary bus; LV2: its sidechain ports).
-- The master bus gets four channels: 1 and 2 carry the plug-in's track, 3
-- and 4 the control's, so one export renders both and the control shows
-- whether Ardour rendered that run faithfully; with a key, channels 5 and 6
-- carry the key's track, the same check for the key.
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
  fail("usage: make-session.lua SESSION_DIR NAME INPUT.wav FRAMES RATE VST3|LV2 [Title=value ...] [bypassed] [key:KEY.wav]")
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
local key_file = nil
for i = 7, #arg do
  local path = arg[i]:match("^key:(.+)$")
  if path then key_file = path else set(arg[i]) end
end

-- The key: its track sends to the sidechain input Ardour adds to the
-- plug-in (as its mixer strip's "sidechain" button does), and plays on its
-- own to master channels 5 and 6.
local key_track = nil
if key_file then
  local keys = Session:new_audio_track(2, 2, nil, 1, "Key", ARDOUR.PresentationInfo.max_order,
                                       ARDOUR.TrackMode.Normal, true)
  if keys:size() ~= 1 then fail("cannot add the key track") end
  key_track = keys:front()
  if insert:natural_input_streams():n_audio() <= insert:input_streams():n_audio() then
    fail(string.format("the plug-in has no inputs for a key: %d audio inputs, all taken by the track",
                       insert:natural_input_streams():n_audio()))
  end
  if not track:add_sidechain(proc) then fail("Ardour cannot add a sidechain input to the plug-in") end
  local sidechain = insert:sidechain_input()
  if sidechain:isnil() or sidechain:n_ports():n_audio() ~= 2 then fail("the plug-in has no stereo sidechain input") end
  local send = ARDOUR.LuaAPI.new_send(Session, key_track, key_track:amp())
  if send:isnil() then fail("cannot add a send to the key track") end
  send = send:to_send()
  -- (A send on its own would be listed among the session's external sends;
  -- this one goes with the sidechain, as Ardour's own sidechain sends do.)
  send:set_remove_on_disconnect(true)
  if send:output():n_ports():n_audio() ~= 2 then fail("the key's send has not two outputs") end
  for c = 0, 1 do
    if send:output():audio(c):connect(sidechain:audio(c):name()) ~= 0 then
      fail("cannot connect the key's send to the sidechain input " .. (c + 1))
    end
  end
  print(string.format("keyed: %s -> %s; the plug-in takes %d audio inputs, %d from the track",
                      send:name(), sidechain:name(), insert:natural_input_streams():n_audio(),
                      insert:input_streams():n_audio()))
end

-- The control: the same file on a track of its own, to master channels 3
-- and 4.
local master = Session:master_out()
-- (The master's outputs follow its inputs; adding an input may add one.)
local audio = ARDOUR.DataType("audio")
local master_channels = key_file and 6 or 4
while master:input():n_ports():n_audio() < master_channels do
  if master:input():add_port("", nil, audio) ~= 0 then fail("cannot add a master bus input") end
end
while master:output():n_ports():n_audio() < master_channels do
  if master:output():add_port("", nil, audio) ~= 0 then fail("cannot add a master bus output") end
end
if master:input():n_ports():n_audio() ~= master_channels or master:output():n_ports():n_audio() ~= master_channels then
  fail(string.format("cannot give the master bus %d channels", master_channels))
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
-- Track n (1: the plug-in's, 2: the control, 3: the key's) to master
-- channels 2n - 1 and 2n.
local sources = { track, control, key_track }
for t = 2, #sources do
  sources[t]:output():disconnect_all(nil)
  for c = 0, 1 do
    if sources[t]:output():audio(c):connect(master:input():audio(2 * (t - 1) + c):name()) ~= 0 then
      fail(string.format("cannot connect %s to master channel %d", sources[t]:name(), 2 * t - 1 + c))
    end
  end
end
for c = 0, master_channels - 1 do
  for t, source in ipairs(sources) do
    local port = source:output():audio(c % 2)
    local wanted = (t == c // 2 + 1)
    if port:connected_to(master:input():audio(c):name()) ~= wanted then
      fail(string.format("master channel %d %s %s", c + 1, wanted and "lacks" or "also gets", port:name()))
    end
  end
end
print(string.format("master bus: %d inputs, %d outputs; channels 1 and 2 from %s, 3 and 4 from %s%s",
                    master:input():n_ports():n_audio(), master:output():n_ports():n_audio(),
                    track:name(), control:name(), key_track and ", 5 and 6 from " .. key_track:name() or ""))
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

-- A stereo region of the whole file whose channels are the sources left
-- and right.
local function region(left, right)
  return 'muted="0" opaque="1" locked="0" video-locked="0" automatic="0" import="0" external="0"'
    .. ' sync-marked="0" left-of-split="0" right-of-split="0" hidden="0" position-locked="0" valid-transients="0"'
    .. ' start="a0" length="' .. length .. '@a0" sync-position="a0" ancestral-start="a0" ancestral-length="a0@a0"'
    .. ' stretch="1" shift="1" layering-index="0" tags="" contents="0" envelope-active="0" default-fade-in="0"'
    .. ' default-fade-out="0" fade-in-active="0" fade-out-active="0" scale-amplitude="1" type="audio"'
    .. ' first-edit="nothing" source-0="' .. left .. '" source-1="' .. right .. '" master-source-0="' .. left .. '"'
    .. ' master-source-1="' .. right .. '" channels="2"'
end

-- Each file: two sources, a whole-file region, and a region on the
-- playlist of each track that plays it.
local files = {
  { path = input, name = "input", ids = { 900001, 900002, 900003 }, tracks = { Compressed = 900005, Bare = 900006 } },
}
if key_file then
  files[2] = { path = key_file, name = "key", ids = { 900011, 900012, 900013 }, tracks = { Key = 900015 } }
end
local sources, regions = "", ""
for _, file in ipairs(files) do
  local path = escape(file.path)
  for c = 0, 1 do
    sources = sources .. '    <Source name="' .. path .. '" type="audio" flags="" id="' .. file.ids[c + 1]
      .. '" captured-for="" channel="' .. c .. '" origin="' .. path .. '" gain="1"/>\n'
  end
  regions = regions .. '    <Region name="' .. file.name .. '" whole-file="1" id="' .. file.ids[3] .. '" '
    .. region(file.ids[1], file.ids[2]) .. '/>\n'
  -- (Ardour may number a track's name: "Bare 1".)
  for track, id in pairs(file.tracks) do
    xml, replaced = xml:gsub('(<Playlist id="[0-9]+" name="' .. track .. '[^"]*" [^>]-)/>', function(head)
      return head .. '>\n      <Region name="' .. file.name .. '.' .. id .. '" whole-file="0" id="' .. id .. '" '
        .. region(file.ids[1], file.ids[2]) .. '/>\n    </Playlist>'
    end, 1)
    if replaced ~= 1 then fail("session file has no playlist for the track " .. track) end
  end
end
replace("<Sources/>", '<Sources>\n' .. sources .. '  </Sources>')
replace("<Regions/>", '<Regions>\n' .. regions .. '  </Regions>')
replace("<Locations/>", '<Locations>\n    <Location id="900004" name="session" start="a0" end="' .. length
  .. '" flags="IsSessionRange" locked="0" cue="0"/>\n  </Locations>')

f = io.open(file, "w") or fail("cannot write " .. file)
f:write(xml)
f:close()
print("added " .. input .. (key_file and " and " .. key_file or "") .. " (" .. frames .. " frames) as an external source")
