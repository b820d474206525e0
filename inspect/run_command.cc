#include "inspect/run_command.h"

#include <cstring>

#include "database/segment_check.h"
#include "database/segment_reader.h"
#include "inspect/csv_export.h"
#include "inspect/geojson_export.h"
#include "inspect/info_report.h"
#include "inspect/progress_line.h"
#include "inspect/svg_picture.h"

namespace talvik {

namespace {

void say(OutputSink& err, const std::string& message) {
  err.write("talvik-db: " + message + "\n");
  err.flush();
}

// The output's refusal, said once; kExitFound when there was one.
int outputStatus(OutputSink& target, const std::string& name, OutputSink& err) {
  if (const int error = target.flush(); error != 0) {
    say(err, name + ": " + std::strerror(error));
    return kExitFound;
  }
  return 0;
}

std::uint64_t recordsOf(const SegmentReader& reader) {
  return reader.files().indexRecords() + reader.files().coordinateRecords();
}

int check(SegmentReader& reader, const Command& command, ProgramStreams& streams) {
  ProgressLine progress(streams.err, "check " + command.name, streams.errIsTerminal,
                        recordsOf(reader));
  CheckCounts counts;
  // On a terminal that shows the progress line too, each finding goes out at
  // once on a line of its own, and the progress line comes back under it.
  const bool interleaved = progress.shown() && streams.outIsTerminal;
  const ReadStatus status = checkDatabase(
      reader,
      [&](const Finding& finding) {
        if (interleaved) progress.clear();
        streams.out.write(finding.line() + "\n");
        if (interleaved) streams.out.flush();
      },
      counts,
      [&](std::uint64_t done, std::uint64_t total) { progress.update(done, total); });
  progress.clear();
  if (const int refused = outputStatus(streams.out, "standard output", streams.err)) return refused;
  if (!status.ok()) {
    say(streams.err, status.message());
    return kExitUnreadable;
  }
  return counts.errors > 0 ? kExitFound : 0;
}

int draw(SegmentReader& reader, const Command& command, ProgramStreams& streams) {
  std::unique_ptr<OutputSink> file;
  if (!command.output.empty()) {
    const DatabaseFiles& files = reader.files();
    for (const std::string& own : {files.indexName, files.coordinateName}) {
      if (streams.sameFile && streams.sameFile(command.output, own)) {
        say(streams.err, command.output + ": is " + own + " of the data base; nothing written");
        return kExitFound;
      }
    }
    int error = 0;
    file = streams.createOutput(command.output, error);
    if (!file) {
      say(streams.err, command.output + ": " + std::strerror(error));
      return kExitFound;
    }
  }
  OutputSink& target = file ? *file : streams.out;
  const std::string targetName = file ? command.output : "standard output";
  std::unique_ptr<ExportWriter> writer;
  if (command.kind == Command::Kind::kSvg) {
    writer = std::make_unique<SvgPicture>(target);
  } else if (command.format == Command::Format::kCsv) {
    writer = std::make_unique<CsvExport>(target);
  } else {
    writer = std::make_unique<GeoJsonExport>(target);
  }
  ProgressLine progress(streams.err,
                        (command.kind == Command::Kind::kSvg ? "svg " : "export ") + command.name,
                        streams.errIsTerminal, recordsOf(reader));
  const StreamOutcome outcome = streamSegments(
      reader, *writer, target,
      [&](const ReadStatus& problem) {
        progress.clear();
        say(streams.err, problem.message() + " (segment left out)");
      },
      [&](std::uint64_t done, std::uint64_t total) { progress.update(done, total); });
  progress.clear();
  if (const int refused = outputStatus(target, targetName, streams.err)) return refused;
  if (!outcome.refusal.ok()) {
    say(streams.err, outcome.refusal.message());
    return kExitUnreadable;
  }
  if (outcome.unreadable > 0) {
    say(streams.err, std::to_string(outcome.unreadable) + " of " +
                         std::to_string(reader.segmentCount()) +
                         " segments could not be read; talvik-db check " + command.name +
                         " names what is wrong");
    return kExitUnreadable;
  }
  return 0;
}

}  // namespace

int runCommand(const Command& command, ReadableFiles& files, ProgramStreams& streams) {
  std::unique_ptr<SegmentReader> reader;
  const ReadStatus opened = SegmentReader::openByName(files, command.name, reader);
  if (!opened.ok()) {
    if (command.kind == Command::Kind::kCheck && opened.kind == ReadStatus::Kind::kCorrupt) {
      streams.out.write(findingOfOpenFailure(opened).line() + "\n");
      if (const int refused = outputStatus(streams.out, "standard output", streams.err)) {
        return refused;
      }
      return kExitFound;
    }
    say(streams.err, opened.message());
    return kExitUnreadable;
  }
  switch (command.kind) {
    case Command::Kind::kInfo:
      writeInfoReport(*reader, streams.out);
      return outputStatus(streams.out, "standard output", streams.err);
    case Command::Kind::kCheck:
      return check(*reader, command, streams);
    case Command::Kind::kExport:
    case Command::Kind::kSvg:
      return draw(*reader, command, streams);
  }
  return kExitUnreadable;
}

}  // namespace talvik
