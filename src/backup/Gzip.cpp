/*
 * Wraps zlib's streaming calls so that a dump can be packed and unpacked in pieces. The Writer
 * gathers the compressed bytes in memory until finish() ends the stream and hands them over. The
 * Reader holds the whole compressed input and inflates one bounded piece per next() call.
 */
#include "backup/Gzip.h"

#include <zlib.h>

#include <stdexcept>

namespace gzip {

namespace {
// windowBits 15 plus 16: a gzip wrapper instead of zlib's own.
constexpr int kGzipWindow = 15 + 16;
constexpr qsizetype kPiece = 256 * 1024;
} // namespace

struct Writer::Stream {
    z_stream z{};
    bool finished = false;
};

Writer::Writer()
    : m_stream(std::make_unique<Stream>())
{
    if (deflateInit2(&m_stream->z, 6, Z_DEFLATED, kGzipWindow, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::bad_alloc();
}

Writer::~Writer()
{
    deflateEnd(&m_stream->z);
}

void Writer::deflateSome(const QByteArray& data, int flush)
{
    z_stream& z = m_stream->z;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    char buffer[64 * 1024];
    int rc = Z_OK;
    do {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        rc = deflate(&z, flush);
        // A full buffer may mean more output is waiting, so the loop goes on until one is left
        // partly empty; Z_FINISH must also reach Z_STREAM_END, which writes the gzip trailer.
        m_out.append(buffer, qsizetype(sizeof buffer - z.avail_out));
    } while (z.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
}

void Writer::append(const QByteArray& data)
{
    if (m_stream->finished || data.isEmpty())
        return;
    m_bytesIn += data.size();
    // The last piece may be shorter: 600 KiB goes in as 256, 256 and 88.
    for (qsizetype at = 0; at < data.size(); at += kPiece)
        deflateSome(data.mid(at, kPiece), Z_NO_FLUSH);
}

QByteArray Writer::finish()
{
    if (!m_stream->finished) {
        deflateSome(QByteArray(), Z_FINISH);
        m_stream->finished = true;
    }
    // Leaves m_out empty, so a second call returns nothing.
    return std::exchange(m_out, QByteArray());
}

struct Reader::Stream {
    z_stream z{};
};

Reader::Reader(const QByteArray& compressed)
    : m_stream(std::make_unique<Stream>())
    , m_compressed(compressed)
{
    if (inflateInit2(&m_stream->z, kGzipWindow) != Z_OK)
        throw std::bad_alloc();
    // zlib keeps this pointer between calls, so m_compressed must stay unchanged while the Reader
    // lives.
    m_stream->z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(m_compressed.constData()));
    m_stream->z.avail_in = uInt(m_compressed.size());
}

Reader::~Reader()
{
    inflateEnd(&m_stream->z);
}

QByteArray Reader::next()
{
    z_stream& z = m_stream->z;
    QByteArray piece(kPiece, Qt::Uninitialized);
    // A round may use up input yet produce no text; returning then would look like the end.
    while (!m_done) {
        z.next_out = reinterpret_cast<Bytef*>(piece.data());
        z.avail_out = uInt(piece.size());
        const int rc = inflate(&z, Z_NO_FLUSH);
        const qsizetype produced = piece.size() - qsizetype(z.avail_out);
        if (rc == Z_STREAM_END) {
            // One stream exactly: nothing may follow its end.
            m_complete = z.avail_in == 0;
            m_done = true;
        } else if (rc != Z_OK || (produced == 0 && z.avail_in == 0)) {
            m_done = true; // broken, or the input ended before the stream did
        }
        // The last text is returned even when m_done was just set; the call after it returns
        // empty.
        if (produced > 0) {
            piece.truncate(produced);
            return piece;
        }
    }
    return {};
}

} // namespace gzip
