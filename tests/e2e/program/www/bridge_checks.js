// The two bridge commands through the real window, against the scripted API
// on port 3000 (tests/e2e/program/scripted_api.py).
(function () {
  'use strict';
  const { assert, assert_equal, rejection } = window.e2e;
  const invoke = (cmd, args) => window.__ORREL__.core.invoke(cmd, args);
  const fetch_api = (endpoint) => invoke('fetch_api', { endpoint });
  const post_api = (endpoint, body) => invoke('post_api', { endpoint, body });

  // The request head the API server saw, split into lines (no empty tail).
  async function head_of(promise) {
    const seen = JSON.parse(await promise);
    const lines = seen.head.split('\r\n');
    assert_equal(lines.slice(-2), ['', ''], 'the head ends with an empty line');
    return { lines: lines.slice(0, -2), body: seen.body };
  }

  const get_head = (target) => ['GET ' + target + ' HTTP/1.1', 'Host: localhost:3000'];

  const targets = [
    ['/items', '/api/items'],
    ['items', '/apiitems'],
    ['', '/api'],
    ['/a?x=1#top', '/api/a?x=1'],
    ['/a b', '/api/a b'],
    ['/a\nb', '/api/a%0Ab'],
    ['/ctl\u0001\u007f', '/api/ctl%01%7F'],
  ];

  const arg_errors = [
    ['fetch_api', { endpoint: 5 },
     'invalid args `endpoint` for command `fetch_api`: invalid type: integer `5`, expected a borrowed string'],
    ['post_api', { endpoint: '/x', body: { a: 1 } },
     'invalid args `body` for command `post_api`: invalid type: map, expected a string'],
    ['post_api', {},
     'invalid args `endpoint` for command `post_api`: command post_api missing required key endpoint'],
    ['fetch_api', new Uint8Array([1, 2, 3]),
     'invalid args `endpoint` for command `fetch_api`: command fetch_api expected a value for key endpoint but the IPC call used a bytes payload'],
    ['Fetch_api', { endpoint: '/items' }, 'Command Fetch_api not found'],
  ];

  const bodies = [
    ['/status/404', 'no such item'],
    ['/status/500', '{"error":"internal","code":17}'],
    ['/status/204', ''],
    ['/close', ''],
    ['/escapes', 'say "hi" \\ then\ttab'],
    ['/redirect/301', 'other reached'],
    ['/redirect/308', 'the 308 body'],
  ];

  const decoder_errors = [
    ['/bytes/616263ff65', 'invalid utf-8 sequence of 1 bytes from index 3'],
    ['/bytes/6162c3', 'incomplete utf-8 byte sequence from index 2'],
  ];

  window.e2e.run([
    {
      name: 'request targets reach the API as built: ' + targets.map((t) => JSON.stringify(t[0])).join(', '),
      run: async () => {
        for (const [endpoint, target] of targets) {
          const seen = await head_of(fetch_api(endpoint));
          assert_equal(seen.lines, get_head(target), 'endpoint ' + JSON.stringify(endpoint));
          assert_equal(seen.body, '', 'GET body');
        }
      },
    },
    {
      name: 'post_api sends the JSON content type, the length and the body unchanged',
      run: async () => {
        for (const body of ['{}', '', 'not json at all \u00e9']) {
          const seen = await head_of(post_api('/items', body));
          const length = new TextEncoder().encode(body).length;
          assert_equal(seen.lines[0], 'POST /api/items HTTP/1.1');
          assert_equal(seen.lines[1], 'Host: localhost:3000');
          assert_equal(seen.lines.slice(2).sort(),
                       ['Content-Length: ' + length, 'Content-Type: application/json'].sort(),
                       'headers for body ' + JSON.stringify(body));
          assert_equal(seen.body, body);
        }
      },
    },
    {
      name: 'argument and name failures reject with their texts',
      run: async () => {
        for (const [command, args, text] of arg_errors) {
          assert_equal(await rejection(invoke(command, args)), text, command);
        }
      },
    },
    {
      name: 'final responses resolve with their body whatever the status',
      run: async () => {
        for (const [endpoint, body] of bodies) {
          assert_equal(await fetch_api(endpoint), body, endpoint);
        }
      },
    },
    {
      name: 'a body that is not UTF-8 rejects with the decoder text',
      run: async () => {
        for (const [endpoint, text] of decoder_errors) {
          assert_equal(await rejection(fetch_api(endpoint)), text, endpoint);
        }
      },
    },
    {
      name: 'a POST answered with 303 is repeated as a GET with its headers and body',
      run: async () => {
        const seen = await head_of(post_api('/redirect/303', '{"k":1}'));
        assert_equal(seen.lines[0], 'GET /api/after-303 HTTP/1.1');
        assert_equal(seen.lines.slice(2).sort(),
                     ['Content-Length: 7', 'Content-Type: application/json'].sort());
        assert_equal(seen.body, '{"k":1}');
      },
    },
    {
      name: 'two calls, the first slow, are answered second first',
      run: async () => {
        const order = [];
        const slow = fetch_api('/slow').then((v) => order.push(v));
        const fast = fetch_api('/fast').then((v) => order.push(v));
        await Promise.all([slow, fast]);
        assert_equal(order, ['fast', 'slow']);
      },
    },
    {
      name: 'with no API server the call rejects with the refused-connection text',
      run: async () => {
        assert_equal(await fetch_api('/__stop'), 'stopping');
        const text = await rejection(fetch_api('/items'));
        assert(/^Connection refused \(os error 111\)$/.test(text), text);
        return text;
      },
    },
  ]);
})();
