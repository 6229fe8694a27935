# The simulated VKT-7 heat calculator: a pseudo-terminal linked as
# $demo/ttyBKT, and the `modem` row "bkt" pointed at it. The station polls it
# every 10 s (rows 7691 to 7697 of `main`) and fills `bkt7_sutki` from the
# object's archive start day on.
"$build/vkt7-sim" --link "$demo/ttyBKT" >"$demo/vkt7-sim.log" 2>&1 &
cleanup_cmds+=("kill $!")
for _ in $(seq 1 50); do
  [ -L "$demo/ttyBKT" ] && break
  sleep 0.1
done
if [ ! -L "$demo/ttyBKT" ]; then
  echo "vkt7-sim did not start; see $demo/vkt7-sim.log" >&2
  exit 1
fi
echo "UPDATE modem SET device=$(sql_string "$demo/ttyBKT") WHERE name='bkt'" | sql "$port" niz
