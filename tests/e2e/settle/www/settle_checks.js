// Every call of the page settles, against the scripted API on port 3000 with
// this test's additions (run_settle_e2e.py). The page is loaded twice: the
// driver kills the first document's web process once it has reported.
(function () {
  'use strict';
  const { assert, assert_equal, rejection, watch, delay } = window.e2e;
  const invoke = (cmd, args) => window.__ORREL__.core.invoke(cmd, args);
  const fetch_api = (endpoint) => invoke('fetch_api', { endpoint });
  const post_api = (endpoint, body) => invoke('post_api', { endpoint, body });
  const channel = window.webkit.messageHandlers.orrel;

  const HUNG = 50;
  const STRANGER_POSTS = 100000;
  // The fault this guards against grew the program by 66 MB over as many posts.
  const RSS_GROWTH_LIMIT_KIB = 32 * 1024;

  const unpaired = (name, command) =>
    'invalid args `' + name + '` for command `' + command +
    '`: the text holds an unpaired surrogate, which has no UTF-8 form';

  const echoed = async (promise) => JSON.parse(await promise);
  const request_line = async (promise) => (await echoed(promise)).head.split('\r\n')[0];

  async function seen_targets() {
    return JSON.parse(await fetch_api('/seen'));
  }

  // Polls the API until `ready(value)`; the polls are calls too.
  async function until(endpoint, ready, what) {
    for (let i = 0; i < 200; i++) {
      const value = await fetch_api(endpoint);
      if (ready(value)) return value;
      await delay(50);
    }
    throw new Error('gave up waiting for ' + what);
  }

  function stranger_frame() {
    return new Promise((resolve) => {
      window.addEventListener('message', (event) => {
        if (event.data && event.data.stranger) resolve(event.data.values);
      });
      const frame = document.createElement('iframe');
      frame.src = 'http://127.0.0.1:8080/stranger.html';
      frame.style.display = 'none';
      document.body.appendChild(frame);
    });
  }

  const first_document = [
    {
      name: 'texts with a lone surrogate are refused, naming the argument, and never sent',
      run: async () => {
        const cases = [
          [fetch_api('/lone\uD800'), unpaired('endpoint', 'fetch_api')],
          [post_api('/lone', 'x\uDC00'), unpaired('body', 'post_api')],
          [post_api('/lone', '\uDE00\uD83D'), unpaired('body', 'post_api')],
          [invoke('fetch_api', { endpoint: '/lone', ['k\uD800']: 1 }), unpaired('k\uFFFD', 'fetch_api')],
          [invoke('fetch_api\uD800', { endpoint: '/lone' }), 'Command fetch_api\uFFFD not found'],
        ];
        for (const [call, text] of cases) assert_equal(await rejection(call), text);
        const sent = (await seen_targets()).filter((target) => target.includes('lone'));
        assert_equal(sent, [], 'requests that reached the API');
      },
    },
    {
      name: 'valid texts arrive byte for byte',
      run: async () => {
        const text = '\uD83D\uDE00 \uFFFD \u00e9 \u0000 end';
        assert_equal(await request_line(fetch_api('/v\uD83D\uDE00\uFFFD\u00e9')),
                     'GET /api/v\uD83D\uDE00\uFFFD\u00e9 HTTP/1.1');
        assert_equal((await echoed(post_api('/v', text))).body, text);
        assert_equal(await rejection(invoke('fetch_api\uD83D\uDE00', { endpoint: '/v' })),
                     'Command fetch_api\uD83D\uDE00 not found');
      },
    },
    {
      name: STRANGER_POSTS + ' posts that are no call of the page\'s own settle with no value, and memory stays flat',
      timeout_ms: 200000,
      run: async () => {
        const before = Number(await fetch_api('/rss'));
        for (let start = 0; start < STRANGER_POSTS; start += 1000) {
          const posts = [];
          for (let i = start; i < start + 1000; i++) {
            posts.push(channel.postMessage(i % 2
              ? ['a-wrong-key-20-chars', 'fetch_api', i, i + 1, 0, '{"endpoint":"/stranger"}']
              : 'not a call'));
          }
          const values = await Promise.all(posts);
          assert(values.every((value) => value === undefined), 'a post settled with a value');
        }
        const after = Number(await fetch_api('/rss'));
        assert(after - before < RSS_GROWTH_LIMIT_KIB,
               'the program grew by ' + (after - before) + ' KiB');
        assert_equal(await request_line(fetch_api('/after-posts')), 'GET /api/after-posts HTTP/1.1');
        assert_equal((await seen_targets()).filter((target) => target.includes('stranger')), []);
        return 'RSS ' + before + ' KiB before, ' + after + ' KiB after';
      },
    },
    {
      name: 'a frame of another origin gets no value for its posts',
      run: async () => assert_equal(await stranger_frame(), ['undefined']),
    },
    {
      name: HUNG + ' exchanges that hang leave a short call answered',
      run: async () => {
        window.hung = [];
        for (let i = 0; i < HUNG; i++) window.hung.push(watch(fetch_api('/hang')));
        assert_equal(await fetch_api('/fast'), 'fast');
        await until('/hanging', (count) => Number(count) === HUNG, HUNG + ' exchanges waiting');
        const settled = window.hung.filter((call) => call.settled);
        assert_equal(settled.length, 0, 'hung calls settled');
      },
    },
  ];

  // The first document's hung calls are released only now: their answers
  // come after the document that asked died, and must go nowhere.
  const second_document = [
    {
      name: 'after its web process was killed, the page loaded again',
      run: async () => {
        assert_equal(await fetch_api('/release'), 'released');
        await until('/hanging', (count) => Number(count) === 0, 'the hung exchanges to end');
      },
    },
    {
      name: 'the new document\'s calls are answered, each with its own answer',
      run: async () => {
        const calls = [];
        for (let i = 0; i < 20; i++) calls.push(request_line(fetch_api('/again/' + i)));
        const lines = await Promise.all(calls);
        lines.forEach((line, i) => assert_equal(line, 'GET /api/again/' + i + ' HTTP/1.1'));
        assert_equal((await echoed(post_api('/again', '{"k":1}'))).body, '{"k":1}');
        assert_equal(await rejection(fetch_api('/lone\uD800')), unpaired('endpoint', 'fetch_api'));
      },
    },
  ];

  fetch_api('/load').then((load) => {
    if (load === '1') return window.e2e.run(first_document);
    return window.e2e.run([
      { name: 'the page loads twice, not more', run: () => assert_equal(load, '2') },
      ...second_document,
    ]);
  });
})();
