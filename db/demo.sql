-- A demo installation: one site, three ports, a rack of three slots, the
-- VKT-7 and VSE rows, set-points and formula variables. Loaded after niz.sql.
-- The port device paths are set by the demo's run script.

SET NAMES utf8mb4;

INSERT INTO `object` (`name`, `id`, `password`, `adminpass`, `energy`, `bkt7_enable`, `bkt7_dt_start`)
VALUES ('ZELM4', 1, '1111', '2222', 0, 1, CURDATE() - INTERVAL 7 DAY);

INSERT INTO `modem` (`name`, `device`, `baudrate`, `databits`, `stopbits`, `parity`, `flowcontrol`, `rtsdts`) VALUES
  ('corzina', '/dev/ttyUSB0', 5, 0, 0, 0, 0, 1),
  ('bkt',     '/dev/ttyUSB1', 5, 0, 0, 0, 0, 1),
  ('qvor',    '/dev/ttyUSB2', 5, 0, 0, 0, 0, 1);

INSERT INTO `device_type` (`device`, `count`, `dlina`) VALUES
  ('6chanel', 2, 7),
  ('87017rcw', 8, 7),
  ('87017rw', 8, 7),
  ('87053', 16, 1),
  ('87064w', 8, 1),
  ('Impuls', 1, 9),
  ('refs', 10, 4);

INSERT INTO `corzina` (`num`, `dev`) VALUES
  (1, 'Impuls'),
  (2, '87053'),
  (3, '87017rw');

INSERT INTO `peremens` (`perem`, `value`, `id`) VALUES
  ('S0', 4, 1),
  ('S1', 20, 2),
  ('T0', 0, 3),
  ('T1', 150, 4),
  ('P0', 0, 5),
  ('P1', 16, 6);

INSERT INTO `formuls` (`formula`) VALUES
  ('X'),
  ('-X+1'),
  ('((X-S0)*(T1-T0)/(S1-S0))'),
  ('((X-S0)*(P1-P0)/(S1-S0))');

INSERT INTO `dbtype` (`number`, `description`) VALUES
  (0, 'Просто данные'),
  (1, 'Лампочка'),
  (2, 'Полоса 100%'),
  (3, 'Аварийная лампочка'),
  (4, 'Насос3'),
  (5, 'Насос2'),
  (6, 'Насос1'),
  (7, 'Уставка'),
  (9, 'Насос');

-- Rack slot 1: pulse counter.
INSERT INTO `main` (`enable`, `vivod`, `number`, `slot`, `name`, `formula`, `type`, `color0`, `color1`, `min`, `max`, `top`, `left`, `width`, `height`, `fontsize`) VALUES
  (1, 1, 1, 1, 'Импульсы', 'X', 0, 0, 16777215, 0, 100000, 40, 40, 220, 24, 12);

-- Rack slot 2: sixteen discrete inputs.
INSERT INTO `main` (`enable`, `vivod`, `number`, `slot`, `name`, `formula`, `type`, `color0`, `color1`, `min`, `max`, `top`, `left`, `width`, `height`, `fontsize`) VALUES
  (1, 1, 1, 2, 'Насос 1 работа', 'X', 1, 255, 65280, 0, 1, 80, 40, 24, 24, 10),
  (1, 1, 2, 2, 'Насос 2 работа', 'X', 1, 255, 65280, 0, 1, 80, 80, 24, 24, 10),
  (1, 1, 3, 2, 'Авария насоса 1', 'X', 3, 65280, 255, 0, 0, 80, 120, 24, 24, 10),
  (1, 1, 4, 2, 'Авария насоса 2', 'X', 3, 65280, 255, 0, 0, 80, 160, 24, 24, 10),
  (1, 0, 5, 2, NULL, 'X', 1, 0, 0, 0, 1, NULL, NULL, NULL, NULL, NULL),
  (1, 0, 6, 2, NULL, 'X', 1, 0, 0, 0, 1, NULL, NULL, NULL, NULL, NULL),
  (1, 0, 7, 2, NULL, 'X', 1, 0, 0, 0, 1, NULL, NULL, NULL, NULL, NULL),
  (1, 0, 8, 2, NULL, 'X', 1, 0, 0, 0, 1, NULL, NULL, NULL, NULL, NULL),
  (1, 0, 9, 2, NULL, 'X', 1, 0, 0, 0, 1, NULL, NULL, NULL, NULL, NULL),
  (1, 0, 10, 2, NULL, 'X', 1, 0, 0, 0, 1, NULL, NULL, NULL, NULL, NULL),
  (1, 0, 11, 2, NULL, 'X', 1, 0, 0, 0, 1, NULL, NULL, NULL, NULL, NULL),
  (1, 0, 12, 2, NULL, 'X', 1, 0, 0, 0, 1, NULL, NULL, NULL, NULL, NULL),
  (1, 0, 13, 2, NULL, 'X', 1, 0, 0, 0, 1, NULL, NULL, NULL, NULL, NULL),
  (1, 0, 14, 2, NULL, 'X', 1, 0, 0, 0, 1, NULL, NULL, NULL, NULL, NULL),
  (1, 0, 15, 2, NULL, 'X', 1, 0, 0, 0, 1, NULL, NULL, NULL, NULL, NULL),
  (1, 0, 16, 2, NULL, 'X', 1, 0, 0, 0, 1, NULL, NULL, NULL, NULL, NULL);

-- Rack slot 3: eight analog inputs, 4..20 mA scaled by the formulas.
INSERT INTO `main` (`enable`, `vivod`, `number`, `slot`, `name`, `formula`, `formula1`, `type`, `color0`, `color1`, `min`, `max`, `ref_id`, `ref_minmax`, `top`, `left`, `width`, `height`, `fontsize`) VALUES
  (1, 1, 1, 3, 'Т подачи', '((X-S0)*(T1-T0)/(S1-S0))', '((X-S0)*(T1-T0)/(S1-S0))', 0, 0, 16777215, 40, 95, 9001, 10, 120, 40, 220, 24, 12),
  (1, 1, 2, 3, 'Т обратки', '((X-S0)*(T1-T0)/(S1-S0))', '((X-S0)*(T1-T0)/(S1-S0))', 0, 0, 16777215, 30, 70, NULL, NULL, 150, 40, 220, 24, 12),
  (1, 1, 3, 3, 'Р подачи', '((X-S0)*(P1-P0)/(S1-S0))', '((X-S0)*(P1-P0)/(S1-S0))', 0, 0, 16777215, 2, 10, NULL, NULL, 180, 40, 220, 24, 12),
  (1, 1, 4, 3, 'Р обратки', '((X-S0)*(P1-P0)/(S1-S0))', '((X-S0)*(P1-P0)/(S1-S0))', 0, 0, 16777215, 1, 8, NULL, NULL, 210, 40, 220, 24, 12),
  (1, 1, 5, 3, 'Уровень бака', 'X', 'X', 2, 65280, 8421504, 0, 100, NULL, NULL, 240, 40, 220, 20, 10),
  (1, 0, 6, 3, NULL, 'X', NULL, 0, 0, 0, 0, 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
  (1, 0, 7, 3, NULL, 'X', NULL, 0, 0, 0, 0, 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
  (1, 0, 8, 3, NULL, 'X', NULL, 0, 0, 0, 0, 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL);

-- Slot 11: the set-points the rack asks for with "$".
INSERT INTO `main` (`enable`, `vivod`, `number`, `slot`, `id`, `name`, `formula`, `type`, `ref`, `color0`, `color1`, `min`, `max`, `top`, `left`, `width`, `height`, `fontsize`) VALUES
  (1, 1, 1, 11, 9001, 'Уставка Т подачи', 'X', 7, 70, 0, 16777215, 40, 95, 120, 300, 120, 24, 12),
  (1, 1, 2, 11, 9002, 'Уставка Т насоса', 'X', 7, 35, 0, 16777215, 0, 100, 150, 300, 120, 24, 12),
  (1, 1, 3, 11, 9003, 'Режим', 'X', 7, 0, 0, 16777215, 0, 2, 180, 300, 120, 24, 12);

-- VKT-7 heat calculator.
INSERT INTO `main` (`enable`, `vivod`, `number`, `slot`, `id`, `name`, `formula`, `type`, `color0`, `color1`, `min`, `max`, `top`, `left`, `width`, `height`, `fontsize`) VALUES
  (1, 1, 1, 20, 7691, 'ВКТ расход 1', 'X', 0, 0, 16777215, 0, 1000, 300, 40, 220, 24, 12),
  (1, 1, 2, 20, 7692, 'ВКТ расход 2', 'X', 0, 0, 16777215, 0, 1000, 330, 40, 220, 24, 12),
  (1, 1, 3, 20, 7693, 'ВКТ объём 1', 'X', 0, 0, 16777215, 0, 100000000, 360, 40, 220, 24, 12),
  (1, 1, 4, 20, 7694, 'ВКТ объём 2', 'X', 0, 0, 16777215, 0, 100000000, 390, 40, 220, 24, 12),
  (1, 1, 5, 20, 7695, 'ВКТ время работы', 'X', 0, 0, 16777215, 0, 100000000, 420, 40, 220, 24, 12),
  (1, 1, 6, 20, 7696, 'ВКТ время останова', 'X', 0, 0, 16777215, 0, 100000000, 450, 40, 220, 24, 12),
  (1, 0, 7, 20, 7697, 'ВКТ часы', 'X', 0, 0, 16777215, 0, 100000, 480, 40, 220, 24, 12);

-- The three VSE devices.
INSERT INTO `main` (`enable`, `vivod`, `number`, `slot`, `id`, `name`, `formula`, `type`, `color0`, `color1`, `min`, `max`, `top`, `left`, `width`, `height`, `fontsize`) VALUES
  (1, 1, 1, 21, 8845, 'ВСЭ 7359 мощность', 'X', 0, 0, 16777215, 0, 1000, 300, 400, 220, 24, 12),
  (1, 1, 2, 21, 8846, 'ВСЭ 7360 мощность', 'X', 0, 0, 16777215, 0, 1000, 330, 400, 220, 24, 12),
  (1, 1, 3, 21, 8847, 'ВСЭ 7362 мощность', 'X', 0, 0, 16777215, 0, 1000, 360, 400, 220, 24, 12),
  (1, 1, 4, 21, 8848, 'ВСЭ 7359 счётчик', 'X', 0, 0, 16777215, 0, 100000000, 390, 400, 220, 24, 12),
  (1, 1, 5, 21, 8849, 'ВСЭ 7360 счётчик', 'X', 0, 0, 16777215, 0, 100000000, 420, 400, 220, 24, 12),
  (1, 1, 6, 21, 8850, 'ВСЭ 7362 счётчик', 'X', 0, 0, 16777215, 0, 100000000, 450, 400, 220, 24, 12),
  (1, 1, 7, 21, 8851, 'ВСЭ 7359 напряжение', 'X', 0, 0, 16777215, 0, 400, 480, 400, 220, 24, 12),
  (1, 1, 8, 21, 8852, 'ВСЭ 7360 напряжение', 'X', 0, 0, 16777215, 0, 400, 510, 400, 220, 24, 12),
  (1, 1, 9, 21, 8853, 'ВСЭ 7362 напряжение', 'X', 0, 0, 16777215, 0, 400, 540, 400, 220, 24, 12);

INSERT INTO `alarm` (`alarm`, `datetime`, `type`, `color`) VALUES
  ('Пуск станции', NOW() - INTERVAL 2 HOUR, 0, 32768),
  ('Авария насоса 2', NOW() - INTERVAL 1 HOUR, 1, 255),
  ('Насос 2 в работе', NOW() - INTERVAL 10 MINUTE, 0, 32768);
