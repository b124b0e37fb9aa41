#pragma once

#include <QByteArray>

#include <memory>

// The dump inside a backup file is one gzip stream, so that it can also be read with the
// ordinary tools (tail -n +2 FILE | gunzip) when no Corvalt is at hand.
namespace gzip {

// Compresses what is appended, piece by piece, into one gzip stream.
class Writer {
public:
    Writer();
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void append(const QByteArray& data);
    // Ends the stream and hands it over; the writer is spent afterwards.
    QByteArray finish();
    qint64 bytesIn() const { return m_bytesIn; }

private:
    void deflateSome(const QByteArray& data, int flush);

    struct Stream;
    std::unique_ptr<Stream> m_stream;
    QByteArray m_out;
    qint64 m_bytesIn = 0;
};

// Decompresses one gzip stream piece by piece.
class Reader {
public:
    explicit Reader(const QByteArray& compressed);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // The next piece of text; empty at the end of the stream and when the data is broken.
    QByteArray next();
    // After next() returned empty: whether the data was exactly one whole gzip stream.
    bool complete() const { return m_complete; }

private:
    struct Stream;
    std::unique_ptr<Stream> m_stream;
    QByteArray m_compressed;
    bool m_done = false;
    bool m_complete = false;
};

} // namespace gzip
