#!/usr/bin/python3
"""Reads three exports of one ledger's repayment calendar with an independent reader
(python3-icalendar) and checks what a calendar program relies on.

usage: check_calendar.py FIRST SECOND AFTER OPEN_COUNT RECEIVED_UID SUMMARY
  FIRST, SECOND   two exports with nothing changed between them
  AFTER           an export after the instalment RECEIVED_UID was received
  OPEN_COUNT      the open instalments of FIRST
  SUMMARY         one event's summary that must be there as it is (commas, semicolons, Chinese)
"""
import sys

import icalendar


def fail(message):
    print("check_calendar: " + message)
    sys.exit(1)


def read(path):
    raw = open(path, "rb").read()
    # RFC 5545 3.1: lines end with CRLF and fold at 75 octets.
    for number, line in enumerate(raw.split(b"\r\n")[:-1], 1):
        if len(line) > 75:
            fail(f"{path}:{number}: a line of {len(line)} octets")
        if b"\n" in line or b"\r" in line:
            fail(f"{path}:{number}: a bare line break")
        try:
            line.decode("utf-8")
        except UnicodeDecodeError:
            fail(f"{path}:{number}: a character folded apart")
    calendar = icalendar.Calendar.from_ical(raw)
    events = {}
    for event in calendar.walk("VEVENT"):
        uid = str(event["UID"])
        if uid in events:
            fail(f"{path}: the UID {uid} twice")
        events[uid] = event
    return events


def main():
    first, second, after, open_count, received, summary = sys.argv[1:7]
    a, b, c = read(first), read(second), read(after)
    confirmed = [u for u, e in a.items() if str(e.get("STATUS")) == "CONFIRMED"]
    if len(confirmed) != int(open_count):
        fail(f"{len(confirmed)} open events, {open_count} open instalments")
    if set(a) != set(b):
        fail("the UIDs changed between two exports of the same ledger")
    for uid, event in a.items():
        for key in ("SUMMARY", "DESCRIPTION", "DTSTART", "SEQUENCE", "STATUS"):
            if event.get(key).to_ical() != b[uid].get(key).to_ical():
                fail(f"{uid}: its {key} changed between two exports of the same ledger")
    if received not in a or str(a[received]["STATUS"]) != "CONFIRMED":
        fail(f"{received} is not an open event before it was received")
    if received not in c or str(c[received]["STATUS"]) != "CANCELLED":
        fail(f"{received} does not come back cancelled after it was received")
    if int(c[received]["SEQUENCE"]) <= int(a[received]["SEQUENCE"]):
        fail(f"{received}: the cancelled event's SEQUENCE is not higher")
    for uid in confirmed:
        if uid != received and str(c[uid]["STATUS"]) != "CONFIRMED":
            fail(f"{uid} was cancelled, but only {received} was received")
    summaries = {str(e["SUMMARY"]) for e in a.values()}
    if summary not in summaries:
        fail(f"no event reads {summary!r}; some are {sorted(summaries)[:3]}")
    for uid in confirmed:
        alarms = a[uid].walk("VALARM")
        if len(alarms) != 1 or alarms[0]["TRIGGER"].dt.total_seconds() >= 0:
            fail(f"{uid}: an open event without an alarm before its day")
        if a[uid]["DTSTART"].dt.__class__.__name__ != "date":
            fail(f"{uid}: not an all-day event")
    print(f"check_calendar: {len(a)} events, {len(confirmed)} open; UIDs stable; {received} cancelled")


main()
