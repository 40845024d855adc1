-- A small plant for the emulator tests. Path P1 has two continuous offset
-- groups (G1 on the minute, G2 half a minute later), batch B1 (08:00 to
-- 08:03) and the still running batch B2 (from 08:05), discrete values of
-- both batches and replicate measurements. P2 has only a discrete parameter.
INSERT INTO AG_MANIFEST (AG_PATH, IS_VALID, IS_SHARED) VALUES
  ('P1', 1, 1), ('P3', 0, 1), ('P2', 1, 1), ('P4', 1, 0);

INSERT INTO AG_PARAMETER_PROPERTIES (AG_PATH, PARAMETER, DATA_TYPE, PARAMETER_TYPE, OFFSET_GROUP) VALUES
  ('P1', 'T1', 'double', 'C', 'G1'),
  ('P1', 'T2', 'double', 'C', 'G1'),
  ('P1', 'S1', 'string', 'C', 'G1'),
  ('P1', 'T3', 'double', 'C', 'G2'),
  ('P1', 'Parameter Set Date', 'date', 'D', NULL),
  ('P1', 'Batch End', 'date', 'D', NULL),
  ('P1', 'Operator', 'string', 'D', NULL),
  ('P1', 'Titer', 'double', 'D', NULL),
  ('P1', 'Seed', 'double', 'D', NULL),
  ('P1', 'T2_End Timestamp', 'date', 'D', NULL),
  ('P1', 'S1_End Timestamp', 'date', 'D', NULL),
  ('P1', 'R1', 'double', 'R', NULL),
  ('P1', 'R2', 'double', 'R', NULL),
  ('P2', 'Lot', 'string', 'D', NULL);

INSERT INTO AG_PS_PROPERTIES (AG_PATH, PS_NAME, PS_DATE) VALUES
  ('P1', 'B1', '2024-03-01 08:00:00'),
  ('P1', 'B2', '2024-03-01 08:05:00'),
  ('P2', 'L1', '2024-02-01 00:00:00');

INSERT INTO AG_C_DATA (AG_PATH, PARAMETER, TIME, NUMBER_VALUE, TEXT_VALUE, PS_NAME, OFFSET) VALUES
  ('P1', 'T1', '2024-03-01 08:00:00', 1.5, NULL, 'B1', 0),
  ('P1', 'T1', '2024-03-01 08:01:00', 2.5, NULL, 'B1', 60),
  ('P1', 'T1', '2024-03-01 08:02:00', 3.5, NULL, 'B1', 120),
  ('P1', 'T1', '2024-03-01 08:03:00', 4.5, NULL, NULL, NULL),
  ('P1', 'T1', '2024-03-01 08:04:00', 5.5, NULL, NULL, NULL),
  ('P1', 'T1', '2024-03-01 08:05:00', 6.5, NULL, 'B2', 0),
  ('P1', 'T1', '2024-03-01 08:06:00', NULL, NULL, 'B2', 60),
  ('P1', 'T2', '2024-03-01 08:00:00', 10, NULL, 'B1', 0),
  ('P1', 'T2', '2024-03-01 08:01:00', 20, NULL, 'B1', 60),
  ('P1', 'T2', '2024-03-01 08:02:00', 30, NULL, 'B1', 120),
  ('P1', 'T2', '2024-03-01 08:03:00', 40, NULL, NULL, NULL),
  ('P1', 'T2', '2024-03-01 08:04:00', 50, NULL, NULL, NULL),
  ('P1', 'T2', '2024-03-01 08:05:00', 60, NULL, 'B2', 0),
  ('P1', 'T2', '2024-03-01 08:06:00', 70, NULL, 'B2', 60),
  ('P1', 'S1', '2024-03-01 08:00:00', NULL, 'Inoculation', 'B1', 0),
  ('P1', 'S1', '2024-03-01 08:02:00', NULL, 'Growth', 'B1', 120),
  ('P1', 'S1', '2024-03-01 08:04:00', NULL, 'Idle', NULL, NULL),
  ('P1', 'S1', '2024-03-01 08:05:00', NULL, 'Inoculation', 'B2', 0),
  ('P1', 'S1', '2024-03-01 08:06:00', NULL, 'Growth', 'B2', 60),
  ('P1', 'T3', '2024-03-01 08:00:30', 100, NULL, 'B1', 0),
  ('P1', 'T3', '2024-03-01 08:01:30', 200, NULL, 'B1', 60);

INSERT INTO AG_D_DATA (AG_PATH, PARAMETER, PS_NAME, PS_DATE, DATE_VALUE, NUMBER_VALUE, TEXT_VALUE) VALUES
  ('P1', 'Parameter Set Date', 'B1', '2024-03-01 08:00:00', '2024-03-01 08:00:00', NULL, '2024-03-01 08:00:00'),
  ('P1', 'Batch End', 'B1', '2024-03-01 08:00:00', '2024-03-01 08:03:00', NULL, '2024-03-01 08:03:00'),
  ('P1', 'Operator', 'B1', '2024-03-01 08:00:00', NULL, NULL, 'Ann'),
  ('P1', 'Titer', 'B1', '2024-03-01 08:00:00', NULL, 3.25, NULL),
  ('P1', 'Seed', 'B1', '2024-03-01 08:00:00', NULL, 1.5, NULL),
  ('P1', 'T2_End Timestamp', 'B1', '2024-03-01 08:00:00', '2024-03-01 08:02:00', NULL, '2024-03-01 08:02:00'),
  ('P1', 'S1_End Timestamp', 'B1', '2024-03-01 08:00:00', '2024-03-01 08:02:00', NULL, '2024-03-01 08:02:00'),
  ('P1', 'Parameter Set Date', 'B2', '2024-03-01 08:05:00', '2024-03-01 08:05:00', NULL, '2024-03-01 08:05:00'),
  ('P1', 'Batch End', 'B2', '2024-03-01 08:05:00', NULL, NULL, NULL),
  ('P1', 'Operator', 'B2', '2024-03-01 08:05:00', NULL, NULL, 'O''Brien'),
  ('P1', 'Titer', 'B2', '2024-03-01 08:05:00', NULL, NULL, NULL),
  ('P1', 'Seed', 'B2', '2024-03-01 08:05:00', NULL, 2.0, NULL),
  ('P1', 'T2_End Timestamp', 'B2', '2024-03-01 08:05:00', '2024-03-01 08:06:00', NULL, '2024-03-01 08:06:00'),
  ('P1', 'S1_End Timestamp', 'B2', '2024-03-01 08:05:00', '2024-03-01 08:06:00', NULL, '2024-03-01 08:06:00'),
  ('P2', 'Lot', 'L1', '2024-02-01 00:00:00', NULL, NULL, 'LOT-7');

-- Replicate groups 2, 9 and 10 of key 'Sample' (averages 4, 2 and 6); the
-- NULL value of group 2 does not count in its average.
INSERT INTO AG_R_DATA (AG_PATH, PARAMETER, PS_NAME, PS_DATE, REPLICATE, REPLICATE_KEY, REPLICATE_ID, NUMBER_VALUE) VALUES
  ('P1', 'R1', 'B1', '2024-03-01 08:00:00', 1, 'Sample', '9', 1.0),
  ('P1', 'R1', 'B1', '2024-03-01 08:00:00', 2, 'Sample', '9', 3.0),
  ('P1', 'R1', 'B1', '2024-03-01 08:00:00', 3, 'Sample', '10', 5.0),
  ('P1', 'R1', 'B1', '2024-03-01 08:00:00', 4, 'Sample', '10', 7.0),
  ('P1', 'R1', 'B1', '2024-03-01 08:00:00', 5, 'Sample', '2', 4.0),
  ('P1', 'R1', 'B1', '2024-03-01 08:00:00', 6, 'Sample', '2', NULL),
  ('P1', 'R2', 'B1', '2024-03-01 08:00:00', 1, 'Sample', '1', 42.0),
  ('P1', 'R1', 'B2', '2024-03-01 08:05:00', 1, 'Sample', '1', 9.5);
