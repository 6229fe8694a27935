# Demo part: the mnemonic diagram over the picture. Places the demo rows'
# display objects along the pipes, the pumps and the boiler, scales the tank
# level to percent and adds two pump selectors (kept in `ref`, slot 12).
# Sourced by scripts/run ($port, sql). Runs once, on a fresh demo database:
# from then on the layout is what the administrator saved with
# "Сохранить координаты".

placed=$(echo "SELECT COUNT(*) FROM main WHERE slot = 12" | sql "$port" niz | tail -n 1)
if [ "$placed" = 0 ]; then
sql "$port" niz <<'SQL'
UPDATE main SET `left` = 40, `top` = 620 WHERE slot = 1 AND number = 1;
-- Pump lamps above the pumps: running, then failure.
UPDATE main SET `left` = 500 + 36 * (number - 1), `top` = 40, width = 24, height = 24
  WHERE slot = 2 AND number BETWEEN 1 AND 4;
-- Supply and return: temperature left of the pumps, pressure right of them.
UPDATE main SET `left` = 300, `top` = 96, color0 = 255 WHERE slot = 3 AND number = 1;
UPDATE main SET `left` = 300, `top` = 172, color0 = 16711680 WHERE slot = 3 AND number = 2;
UPDATE main SET `left` = 660, `top` = 96, color0 = 128 WHERE slot = 3 AND number = 3;
UPDATE main SET `left` = 660, `top` = 172, color0 = 8388608 WHERE slot = 3 AND number = 4;
UPDATE main SET `left` = 825, `top` = 570, width = 120, height = 22, fontsize = 9,
  formula = '((X-S0)*100/(S1-S0))', formula1 = NULL WHERE slot = 3 AND number = 5;
-- Set-points beside the boiler.
UPDATE main SET `left` = 965, `top` = 405 + 36 * (number - 1), width = 90, height = 26 WHERE slot = 11;
-- Heat calculator on the left, the three VSE devices on the right.
UPDATE main SET `left` = 40, `top` = 290 + 30 * (number - 1) WHERE slot = 20;
UPDATE main SET `left` = 1000, `top` = 40 + 30 * (number - 1) WHERE slot = 21;

INSERT INTO main (`enable`, vivod, number, slot, name, formula, type, ref, color0, color1, `min`, `max`,
                  `top`, `left`, width, height, fontsize)
SELECT 1, 1, 1, 12, 'Насосы отопления', 'X', 5, 1, 0, 16777215, 0, 2, 230, 330, 130, 100, 10 FROM DUAL
WHERE NOT EXISTS (SELECT 1 FROM main WHERE slot = 12 AND number = 1);
INSERT INTO main (`enable`, vivod, number, slot, name, formula, type, ref, color0, color1, `min`, `max`,
                  `top`, `left`, width, height, fontsize)
SELECT 1, 1, 2, 12, 'Насосы ГВС', 'X', 4, 0, 0, 16777215, 0, 3, 230, 500, 130, 120, 10 FROM DUAL
WHERE NOT EXISTS (SELECT 1 FROM main WHERE slot = 12 AND number = 2);
SQL
fi
