#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <cstdint>

#include "devices/vkt7_frames.h"

class SerialPort;

// The station's side of the VKT-7 heat calculator on its serial port: the
// request sender, the reply readers and the exchanges built from them.
//
// Only one exchange runs on the port at a time. The waits inside an exchange
// let other handlers run; an exchange asked for while another one waits for
// its reply is refused (false, nothing sent), and busy() tells callers that
// one is running so that they can leave the port alone.
class Vkt7Link : public QObject
{
public:
    explicit Vkt7Link(SerialPort &port, QObject *parent = nullptr);

    SerialPort &port() const { return port_; }
    bool busy() const { return busy_; }

    // Lets pending events run up to 499 times (fewer once nothing is
    // pending), discards what waits in the port's input, then sends FF FF,
    // the request and its CRC one byte at a time.
    void Send_BKT7(const QString &requestText);
    // Reads one reply with the expected function; true when accepted. A
    // byte that waits is taken at once; otherwise the reader waits for one
    // through the event loop, at most as long as its reads still due would
    // take if all timed out (5 ms each), and counts every 5 ms that pass
    // first as a read that timed out.
    bool Read_BKT7_new(uint8_t function);
    // Reads one data reply (function 03h) into `reply`; true when accepted.
    bool Read_BKT7_frame(vkt7::Reply &reply);

    // The exchanges. Each gives true only with every reply accepted and its
    // values decoded; the out values are meant to be used only then.
    bool Read_BKT7_current(double &current1, double &current2, double &current3);
    bool Read_BKT7_current_all(double &total1, double &total2, double &total3, double &total4,
                               double &total5);
    bool Read_BKT7_dt_current(QDateTime &date);
    bool Read_BKT7_dt_start(QDateTime &date);
    // The archive record of the day of `day`. False, with nothing sent, for a
    // day whose year the date request cannot carry.
    bool Read_BKT7_sutki(const QDateTime &day, double &V1, double &V2, double &BHP, double &BOC);

private:
    class Exchange;
    bool readReply(uint8_t function, vkt7::Reply *reply);
    // One request, its wait and its acknowledgement-style reply.
    bool step(const QString &request, int waitMs, uint8_t function);
    // Start, kind, 3FFC, element list, the optional date request and the
    // 3FFE read; `reply` holds the 3FFE reply.
    bool valueExchange(const char *kindRequest, const char *elementList, const QString &dateReq,
                       vkt7::Reply &reply);
    bool readDate(int firstPosition, int second, QDateTime &date);

    SerialPort &port_;
    bool busy_ = false;
};
