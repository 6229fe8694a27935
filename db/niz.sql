-- Local database of the station: the ten tables of `niz`.
-- Loaded into an empty database (the demo and the tests name their own).

SET NAMES utf8mb4;

CREATE TABLE `main` (
  `autoinc`    INT NOT NULL AUTO_INCREMENT,
  `enable`     TINYINT NOT NULL DEFAULT 0,
  `vivod`      TINYINT NOT NULL DEFAULT 0,
  `chart`      TINYINT NOT NULL DEFAULT 0,
  `localarhiv` TINYINT NOT NULL DEFAULT 0,
  `number`     INT NULL,
  `slot`       INT NULL,
  `id`         INT NULL,
  `name`       VARCHAR(255) NULL,
  `formula`    VARCHAR(255) NULL,
  `formula1`   VARCHAR(255) NULL,
  `value`      DOUBLE NULL,
  `datetime`   DATETIME NULL,
  `type`       INT NULL,
  `type_look`  VARCHAR(255) NULL,
  `ref`        INT NULL,
  `ref_enable` TINYINT NOT NULL DEFAULT 0,
  `color0`     INT NULL,
  `color1`     INT NULL,
  `min`        DOUBLE NULL,
  `max`        DOUBLE NULL,
  `ref_id`     INT NULL,
  `ref_minmax` DOUBLE NULL,
  `top`        INT NULL,
  `left`       INT NULL,
  `width`      INT NULL,
  `height`     INT NULL,
  `fontsize`   INT NULL,
  `alarm_min`  TINYINT NOT NULL DEFAULT 0,
  `alarm_max`  TINYINT NOT NULL DEFAULT 0,
  `alarm_dt`   TINYINT NOT NULL DEFAULT 0,
  `alarm`      TINYINT NOT NULL DEFAULT 0,
  `alarm_ref`  TINYINT NOT NULL DEFAULT 0,
  `alarm_time` DATETIME NULL,
  PRIMARY KEY (`autoinc`),
  KEY `main_id` (`id`),
  KEY `main_slot_number` (`slot`, `number`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE `object` (
  `name`          VARCHAR(255) NULL,
  `id`            INT NULL,
  `password`      VARCHAR(255) NULL,
  `adminpass`     VARCHAR(255) NULL,
  `energy`        TINYINT NOT NULL DEFAULT 0,
  `bkt7_enable`   TINYINT NULL,
  `bkt7_dt_start` DATETIME NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE `modem` (
  `name`        VARCHAR(255) NULL,
  `device`      VARCHAR(255) NULL,
  `baudrate`    INT NULL,
  `databits`    INT NULL,
  `stopbits`    INT NULL,
  `parity`      INT NULL,
  `flowcontrol` INT NULL,
  `rtsdts`      TINYINT NOT NULL DEFAULT 0
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE `corzina` (
  `num` INT NULL,
  `dev` VARCHAR(255) NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE `device_type` (
  `device` VARCHAR(255) NULL,
  `count`  INT NULL,
  `dlina`  INT NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE `peremens` (
  `perem` VARCHAR(255) NULL,
  `value` DOUBLE NULL,
  `id`    INT NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE `formuls` (
  `formula` VARCHAR(255) NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE `dbtype` (
  `number`      INT NULL,
  `description` VARCHAR(255) NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE `alarm` (
  `alarm`    VARCHAR(255) NULL,
  `datetime` DATETIME NULL,
  `type`     INT NULL,
  `color`    INT NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE `bkt7_sutki` (
  `dt`     DATETIME NULL,
  `V1`     DOUBLE NULL,
  `V2`     DOUBLE NULL,
  `BHP`    DOUBLE NULL,
  `BOC`    DOUBLE NULL,
  `sended` INT NOT NULL DEFAULT 0,
  KEY `bkt7_sutki_dt` (`dt`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
