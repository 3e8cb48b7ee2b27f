-- Shared by the session scripts that open a saved session (loaded with
-- dofile): opens SESSION_DIR/NAME.ardour on Ardour's Dummy back end and
-- returns the plug-in on the track "Compressed" as Ardour's processor, its
-- insert and the plug-in. fail is the calling script's: it prints and exits.
function open_compressed(dir, name, fail)
  if not AudioEngine:set_backend("None (Dummy)", "", "") then fail("no Dummy back end") end
  if not load_session(dir, name) then fail("cannot load the session") end
  local route = Session:route_by_name("Compressed")
  if route:isnil() then fail("no track named Compressed") end
  local proc = route:nth_plugin(0)
  if proc:isnil() then fail("no plug-in on the track") end
  local insert = proc:to_insert()
  return proc, insert, insert:plugin(0)
end
