#pragma once

class DbConnection;

// Stores one reading in the row of `main` with this `id`: `value` and
// `datetime` (the time of the call). Writes only when exactly one row has the
// id. True when the value was stored. Never throws, never logs.
bool add_to_main(DbConnection &db, int id, double value);
