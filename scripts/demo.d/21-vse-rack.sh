# Demo part: the three VSE devices and the I/O-module rack, simulated on
# pseudo-terminals. The ports' rows in `modem` point at the simulators' links.
# Sourced by scripts/run ($build, $demo, $port, sql, cleanup_cmds).

"$build/vse-sim" --link "$demo/ttyVSE" >"$demo/vse-sim.log" 2>&1 &
cleanup_cmds+=("kill $!")
"$build/rack-sim" --link "$demo/ttyRack" >"$demo/rack-sim.log" 2>&1 &
cleanup_cmds+=("kill $!")

for _ in $(seq 1 50); do
  [ -L "$demo/ttyVSE" ] && [ -L "$demo/ttyRack" ] && break
  sleep 0.1
done

echo "UPDATE modem SET device=$(sql_string "$demo/ttyVSE") WHERE name='qvor'" | sql "$port" niz
echo "UPDATE modem SET device=$(sql_string "$demo/ttyRack") WHERE name='corzina'" | sql "$port" niz
