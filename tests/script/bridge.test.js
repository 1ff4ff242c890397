'use strict';
// What both transports post, and what a page or a child frame can reach.
const test = require('node:test');
const assert = require('node:assert/strict');
const { Page, watch, state_of, ipc_internals } = require('./stand_in_page.js');

const transports = ['webview', 'webkit'];
const all_bytes = String.fromCharCode(...Array.from({ length: 256 }, (_, i) => i));

test('a call posts [key, command, callback id, error id, kind, data]', async (t) => {
  const cases = [
    { args: '({a: 1, s: "ü\\u0000\\"", list: [true, null]})', kind: 0, data: '{"a":1,"s":"ü\\u0000\\"","list":[true,null]}' },
    { args: 'undefined', kind: 0, data: '{}' },
    { args: 'null', kind: 0, data: 'null' },
    { args: 'new Uint8Array(256).map((_, i) => i)', kind: 1, data: all_bytes },
    { args: 'new Uint8Array(256).map((_, i) => i).buffer', kind: 1, data: all_bytes },
    { args: 'new Uint8Array(258).map((_, i) => i - 1).subarray(1, 257)', kind: 1, data: all_bytes },
    { args: 'new Uint16Array([0x0201, 0xfffe])', kind: 1, data: '\x01\x02\xfe\xff' },
    { args: 'new Uint8Array(0x20001).fill(7)', kind: 1, data: '\x07'.repeat(0x20001) },
  ];
  for (const transport of transports) {
    await t.test(transport, () => {
      const page = new Page({ transport }).load({ key: 'k"\\ü' });
      for (const { args, kind, data } of cases) {
        page.invoke('plugin:fs|read', args);
        const [key, command, callback_id, error_id, posted_kind, posted_data, ...rest] = page.last_post();
        assert.equal(key, 'k"\\ü', args);
        assert.equal(command, 'plugin:fs|read', args);
        for (const id of [callback_id, error_id]) {
          assert.ok(Number.isInteger(id) && id >= 0 && id <= 0xffffffff, `${args}: id ${id}`);
        }
        assert.equal(posted_kind, kind, args);
        assert.equal(posted_data, data, args);
        assert.deepEqual(rest, [], args);
      }
      page.invoke(42);
      assert.equal(page.last_post()[1], '42', 'the command is sent as text');
    });
  }
});

test('every call has ids of its own, its callback id unlike its error id', async (t) => {
  for (const transport of transports) {
    await t.test(transport, () => {
      const page = new Page({ transport }).load();
      const seen = new Set();
      for (let i = 0; i < 100; i++) {
        page.invoke('echo');
        const [, , callback_id, error_id] = page.last_post();
        seen.add(callback_id).add(error_id);
      }
      assert.equal(seen.size, 200);
    });
  }
});

test('arguments that cannot be encoded reject the call and post nothing', async (t) => {
  for (const transport of transports) {
    await t.test(transport, async () => {
      const page = new Page({ transport }).load();
      const state = await state_of(watch(page.invoke('echo', '({ n: 1n })')));
      assert.equal(state.how, 'rejected');
      assert.equal(state.value.name, 'TypeError');
      assert.equal(page.posts.length, 0);
    });
  }
});

test('a child frame gets no bridge and never reads the key', async (t) => {
  for (const transport of transports) {
    for (const child_frame of [false, true]) {
      await t.test(`${transport}, ${child_frame ? 'child frame' : 'top frame'}`, async () => {
        const page = new Page({ transport, child_frame });
        let key_reads = 0;
        page.window.read_key = () => ++key_reads && 'k';
        page.load({ key_literal: 'window.read_key()' });
        assert.equal(key_reads, child_frame ? 0 : 1);
        assert.equal('__ORREL_IPC__' in page.window, !child_frame);
        assert.equal('__ORREL__' in page.window, !child_frame);
        assert.equal(page.posts.length, 0);
      });
    }
  }
});

test('the bundle alone in a frame without the bridge rejects its calls', async () => {
  const page = new Page({ transport: 'webview' }).load({ ipc: false });
  const state = await state_of(watch(page.invoke('echo')));
  assert.equal(state.how, 'rejected');
  assert.equal(state.value.message, 'the shell bridge is not available in this frame');
});

test('page code cannot swap the channel or watch the key go out', async () => {
  const page = new Page({ transport: 'webview' }).load({ key: 'secret' });
  page.run(`
    window.seen = [];
    window.chrome.webview.postMessage = function (value) { window.seen.push(value); };
    for (const proto of [Array.prototype, Object.prototype]) {
      Object.defineProperty(proto, 'toJSON', {
        configurable: true,
        get() { window.seen.push(this); return undefined; },
      });
    }
    try { window.__ORREL_IPC__ = { invoke() {} }; } catch (_) {}
    try { window.__ORREL_IPC__.invoke = function () {}; } catch (_) {}
  `);
  page.invoke('echo', '"text"');
  assert.equal(page.posts.length, 1);
  assert.equal(page.last_post()[0], 'secret');
  assert.equal(page.run('window.seen.length'), 0);
});

test('the substituted key stands on a line of its own', () => {
  const key = 'a"b\\c</script>';
  const lines = ipc_internals(JSON.stringify(key)).split('\n').filter((line) => line.includes('const key'));
  assert.equal(lines.length, 1);
  const found = lines[0].match(/^\s*const key = (".*");$/);
  assert.ok(found, lines[0]);
  assert.equal(JSON.parse(found[1]), key);
});
