// Page-side checks of the shell's bridge, scheme and start-up scripts.
(function () {
  'use strict';
  const { assert_equal, rejection } = window.e2e;
  const invoke = (cmd, args) => window.__ORREL__.core.invoke(cmd, args);
  const channel = window.webkit.messageHandlers.orrel;

  const all_bytes = new Uint8Array(256).map((_, i) => i);

  function frame_probe() {
    return new Promise((resolve) => {
      window.addEventListener('message', (event) => {
        if (event.data && event.data.frame_probe) resolve(event.data);
      });
      const frame = document.createElement('iframe');
      frame.src = 'http://127.0.0.1:8080/__e2e/frame.html';
      frame.style.display = 'none';
      document.body.appendChild(frame);
    });
  }

  // A message that is no call of the page's own is let go of at once, with
  // no value: nothing is kept for it, and nothing is told.
  async function assert_released(what, promise) {
    assert_equal(await promise, undefined, what);
  }

  window.e2e.run([
    {
      name: 'start-up scripts run before the page\'s own',
      run: () => assert_equal(window.seen_at_start, { api: 'object', invoke: 'function' }),
    },
    {
      name: 'invoke reaches the handler with its JSON payload and settles with its answer',
      run: async () => {
        const args = { text: 'hello', n: 42, f: 1.5, list: [1, 'two', null], nested: { ok: true } };
        assert_equal(await invoke('echo', args), { kind: 'json', value: args });
        assert_equal(await invoke('echo'), { kind: 'json', value: {} }, 'no arguments');
      },
    },
    {
      name: 'a text answer reaches the page unchanged',
      run: async () => {
        const text = 'ünïcødé \u2028 "quotes" \\ back\tslash \u0000 nul \ud83d\ude00';
        assert_equal(await invoke('echo_text', { text }), text);
      },
    },
    {
      name: '200 calls in flight all settle, each with its own answer',
      run: async () => {
        const calls = [];
        for (let i = 0; i < 200; i++) {
          calls.push(invoke('slow_echo', { i, delay_ms: (i * 37) % 50 }));
        }
        const answers = await Promise.all(calls);
        answers.forEach((answer, i) =>
          assert_equal(answer, { kind: 'json', value: { i, delay_ms: (i * 37) % 50 } }, 'call ' + i));
        return answers.length + ' answers';
      },
    },
    {
      name: 'a raw-bytes payload reaches the handler as bytes',
      run: async () => {
        const expected = { kind: 'bytes', value: Array.from(all_bytes) };
        assert_equal(await invoke('echo', all_bytes), expected, 'Uint8Array');
        assert_equal(await invoke('echo', all_bytes.buffer), expected, 'ArrayBuffer');
        assert_equal(await invoke('echo', new Uint8Array(0)), { kind: 'bytes', value: [] }, 'empty');
      },
    },
    {
      name: 'a raw-bytes answer reaches the page as byte values',
      run: async () => assert_equal(await invoke('bytes_answer'), [0, 1, 127, 128, 255]),
    },
    {
      name: 'a 1 MiB answer arrives whole',
      run: async () => {
        const text = await invoke('big', { size: 1 << 20 });
        assert_equal(text.length, 1 << 20, 'length');
        assert_equal(text.slice(0, 28), 'abcdefghijklmnopqrstuvwxyzab', 'start');
        assert_equal(text[(1 << 20) - 1], 'abcdefghijklmnopqrstuvwxyz'[((1 << 20) - 1) % 26], 'end');
      },
    },
    {
      name: 'a command error rejects the call with its value',
      run: async () => assert_equal(await rejection(invoke('fail')), 'the command failed on purpose'),
    },
    {
      name: 'an unknown command rejects with "not found"',
      run: async () => assert_equal(await rejection(invoke('no_such_command')),
                                    'Command no_such_command not found'),
    },
    {
      name: 'a refused plugin command rejects with its text',
      run: async () => assert_equal(await rejection(invoke('plugin:window|start_dragging')),
                                    'Command plugin:window|start_dragging not allowed by ACL'),
    },
    {
      name: 'a message with the wrong key settles with no value',
      run: async () => {
        await assert_released('a wrong key of the right length',
                                channel.postMessage(['00000000000000000000', 'echo', 1, 2, 0, '{}']));
        await assert_released('a wrong key', channel.postMessage(['nope', 'echo', 3, 4, 0, '{}']));
        await assert_released('a message of another shape', channel.postMessage('echo'));
      },
    },
    {
      name: 'a call its handler drops, or whose task panics, is rejected',
      run: async () => {
        assert_equal(await rejection(invoke('drop')), 'Command drop ended without an answer');
        assert_equal(await rejection(invoke('task_panic')),
                     'Command task_panic ended without an answer');
      },
    },
    {
      name: 'the shell\'s own scheme answers 500 "asset not found"',
      run: async () => {
        const cases = [['orrel://localhost/', 'asset not found: index.html'],
                       ['orrel://localhost/app/main.js?v=1', 'asset not found: app/main.js']];
        for (const [url, body] of cases) {
          const response = await fetch(url);
          assert_equal([response.status, await response.text()], [500, body], url);
        }
      },
    },
    {
      name: 'a frame of another origin gets neither the key nor the interface',
      run: async () => {
        const probe = await frame_probe();
        assert_equal([probe.ipc, probe.api], ['undefined', 'undefined']);
      },
    },
    {
      name: 'the page fills the 1200x800 content area',
      run: () => assert_equal([window.innerWidth, window.innerHeight], [1200, 800]),
    },
  ]);
})();
