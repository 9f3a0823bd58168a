// The page's worker: holds the WebAssembly module (seqlens-web.js) and runs
// the analysis away from the page, so that the page keeps answering while a
// large file is read. Messages in: {id, op, ...}; out: {id, type, ...}.
//   op "put"     path, bytes        writes a file into the module's file system
//   op "choices"                    the filter choices (JSON)
//   op "list"    kind, path         definitions or models (JSON)
//   op "run"     request, maxLines  a run; blocks of its output as they come
//   op "live-open"                  a live session of the stream decoder (status: its handle)
//   op "live-feed" session, bytes, time (microseconds), showClock, ignore
//                                   the lines of the messages the bytes end
// Every op ends with {type: "done", status, stopped}; "block" carries bytes,
// "message" one line of what seqlens-cli says on standard error.
'use strict';
importScripts('seqlens-web.js');

let current = 0;            // the id of the op that runs
let sink = null;            // takes the blocks of the op that runs
const ready = createSeqlens({
  printErr: (line) => postMessage({ id: current, type: 'message', text: line }),
  print: (line) => postMessage({ id: current, type: 'message', text: line }),
  takeBytes: (view) => (sink ? sink(view) : true),
});

function blockSink(id, maxLines) {
  let lines = 0;
  return (view) => {
    const copy = view.slice();
    if (maxLines > 0) {
      for (let i = 0; i < copy.length; i++) if (copy[i] === 10) lines++;
      if (lines > maxLines) return false;
    }
    postMessage({ id, type: 'block', bytes: copy.buffer }, [copy.buffer]);
    return true;
  };
}

function requestText(request) {
  return Object.entries(request).map(([key, value]) => `${key}=${String(value).replace(/\n/g, ' ')}`).join('\n');
}

onmessage = async (event) => {
  const message = event.data;
  const module = await ready;
  current = message.id;
  let status = 0;
  let stopped = false;
  try {
    if (message.op === 'put') {
      const dir = message.path.substring(0, message.path.lastIndexOf('/'));
      if (dir) module.FS.mkdirTree(dir);
      module.FS.writeFile(message.path, new Uint8Array(message.bytes));
    } else if (message.op === 'choices') {
      sink = blockSink(message.id, 0);
      module.ccall('seqlens_choices', null, [], []);
    } else if (message.op === 'list') {
      sink = blockSink(message.id, 0);
      status = module.ccall('seqlens_list', 'number', ['string', 'string'], [message.kind, message.path]);
    } else if (message.op === 'live-open') {
      status = module.ccall('seqlens_live_open', 'number', [], []);
    } else if (message.op === 'live-feed') {
      sink = blockSink(message.id, 0);
      module.ccall('seqlens_live_filters', null, ['number', 'number', 'string'],
                   [message.session, message.showClock ? 1 : 0, message.ignore || '']);
      const bytes = new Uint8Array(message.bytes);
      const at = module._malloc(bytes.length || 1);
      module.HEAPU8.set(bytes, at);
      status = module.ccall('seqlens_live_feed', 'number', ['number', 'number', 'number', 'number'],
                            [message.session, at, bytes.length, message.time]);
      module._free(at);
    } else if (message.op === 'run') {
      let limited = false;
      const inner = blockSink(message.id, message.maxLines || 0);
      sink = (view) => {
        const more = inner(view);
        if (!more) limited = true;
        return more;
      };
      module.FS.chdir(message.cwd || '/');
      status = module.ccall('seqlens_run', 'number', ['string'], [requestText(message.request)]);
      stopped = limited;
    }
  } catch (error) {
    postMessage({ id: message.id, type: 'message', text: `seqlens-cli: ${error && error.message ? error.message : error}` });
    status = 2;
  }
  sink = null;
  postMessage({ id: message.id, type: 'done', status, stopped });
};
