// Page-side checks of the permission test against the program's catalogue.
// First report: the built-in commands, the channel-data fetch and the two
// bridge commands. Second report: the presses the driver makes on the drag
// region reached the page (the driver checks that the window stayed put).
(function () {
  'use strict';
  const { assert, assert_equal, rejection, describe } = window.e2e;
  const invoke = (cmd, args) => window.__ORREL__.core.invoke(cmd, args);

  // Every built-in command, by the group a page names it with.
  const builtin = {
    app: 'app_hide app_show bundle_type default_window_icon fetch_data_store_identifiers ' +
         'identifier name orrel_version register_listener remove_data_store remove_listener ' +
         'set_app_theme set_dock_visibility version',
    event: 'emit emit_to listen unlisten',
    image: 'from_bytes from_path new rgba size',
    menu: 'append create_default get insert is_checked is_enabled items new popup prepend ' +
          'remove remove_at set_accelerator set_as_app_menu set_as_help_menu_for_nsapp ' +
          'set_as_window_menu set_as_windows_menu_for_nsapp set_checked set_enabled set_icon ' +
          'set_text text',
    path: 'basename dirname extname is_absolute join normalize resolve resolve_directory',
    resources: 'close',
    tray: 'get_by_id new remove_by_id set_icon set_icon_as_template set_menu ' +
          'set_show_menu_on_left_click set_temp_dir_path set_title set_tooltip set_visible',
    webview: 'clear_all_browsing_data create_webview create_webview_window get_all_webviews ' +
             'internal_toggle_devtools print reparent set_webview_auto_resize ' +
             'set_webview_background_color set_webview_focus set_webview_position ' +
             'set_webview_size set_webview_zoom webview_close webview_hide webview_position ' +
             'webview_show webview_size',
    window: 'available_monitors center close create current_monitor cursor_position destroy ' +
            'get_all_windows hide inner_position inner_size internal_toggle_maximize ' +
            'is_always_on_top is_closable is_decorated is_enabled is_focused is_fullscreen ' +
            'is_maximizable is_maximized is_minimizable is_minimized is_resizable is_visible ' +
            'maximize minimize monitor_from_point outer_position outer_size primary_monitor ' +
            'request_user_attention scale_factor set_always_on_bottom set_always_on_top ' +
            'set_background_color set_badge_count set_badge_label set_closable ' +
            'set_content_protected set_cursor_grab set_cursor_icon set_cursor_position ' +
            'set_cursor_visible set_decorations set_effects set_enabled set_focus set_focusable ' +
            'set_fullscreen set_icon set_ignore_cursor_events set_max_size set_maximizable ' +
            'set_min_size set_minimizable set_overlay_icon set_position set_progress_bar ' +
            'set_resizable set_shadow set_simple_fullscreen set_size set_size_constraints ' +
            'set_skip_taskbar set_theme set_title set_title_bar_style ' +
            'set_visible_on_all_workspaces show start_dragging start_resize_dragging theme ' +
            'title toggle_maximize unmaximize unminimize',
  };
  const commands_of = (group) => builtin[group].split(' ');

  // Each call must reject with exactly the ACL text; the misses are named.
  async function refuse_group(group) {
    const names = commands_of(group).map((command) => 'plugin:' + group + '|' + command);
    const outcomes = await Promise.all(names.map((name) => rejection(invoke(name, {}))
      .then((value) => ({ name, value }), (error) => ({ name, value: 'resolved: ' + describe(error) }))));
    const wrong = outcomes.filter((o) => o.value !== 'Command ' + o.name + ' not allowed by ACL');
    assert(wrong.length === 0, wrong.map((o) => o.name + ' -> ' + describe(o.value)).join('; '));
    return names.length + ' refused';
  }

  function api_echo(text) {
    assert(typeof text === 'string', 'the answer is a ' + typeof text + ', not a text');
    return JSON.parse(text);
  }

  function header(seen, name) {
    const found = seen.headers.find(([key]) => key.toLowerCase() === name.toLowerCase());
    return found ? found[1] : undefined;
  }

  const checks = Object.keys(builtin).map((group) => ({
    name: 'every plugin:' + group + '| command is refused with the ACL text',
    run: () => refuse_group(group),
  }));

  checks.push(
    {
      name: '159 built-in commands in 9 groups',
      run: () => assert_equal(Object.keys(builtin).reduce((n, g) => n + commands_of(g).length, 0), 159),
    },
    {
      name: 'the channel-data fetch passes the permission test',
      run: async () => assert_equal(await rejection(invoke('plugin:__ORREL_CHANNEL__|fetch', {})),
                                    'channel id missing: the request has no Orrel-Channel-Id header'),
    },
    {
      name: 'fetch_api passes with no grant and reaches the API',
      run: async () => {
        const seen = api_echo(await invoke('fetch_api', { endpoint: '/items?page=2' }));
        assert_equal([seen.method, seen.target, seen.body], ['GET', '/api/items?page=2', '']);
      },
    },
    {
      name: 'post_api passes with no grant and reaches the API',
      run: async () => {
        const body = '{"name":"lamp","count":3}';
        const seen = api_echo(await invoke('post_api', { endpoint: '/items', body }));
        assert_equal([seen.method, seen.target, seen.body], ['POST', '/api/items', body]);
        assert_equal(header(seen, 'Content-Type'), 'application/json', 'Content-Type');
      },
    },
    {
      name: 'another application command is not found, not refused',
      run: async () => {
        assert_equal(await rejection(invoke('version', {})), 'Command version not found');
        assert_equal(await rejection(invoke('Plugin:window|set_title', {})),
                     'Command Plugin:window|set_title not found');
      },
    },
    {
      name: 'the drag region covers the top 60 pixels',
      run: () => {
        const box = document.getElementById('drag').getBoundingClientRect();
        assert_equal([box.left, box.top, box.width, box.height], [0, 0, window.innerWidth, 60]);
      },
    },
  );

  // The driver drags from the region, then double-clicks it. The page's own
  // call after the double click comes back only once the shell has handled
  // the drag script's calls before it.
  const presses = [];
  let reported = false;
  document.addEventListener('mousedown', (event) => {
    if (event.target.id !== 'drag') return;
    presses.push(event.detail);
    if (event.detail !== 2 || reported) return;
    reported = true;
    invoke('fetch_api', { endpoint: '/after-presses' }).then(
      () => send([{ name: 'presses on the drag region reached the page', ok: presses.includes(1),
                    detail: 'mousedown details ' + presses.join(',') }]),
      (error) => send([{ name: 'a call after the presses', ok: false, detail: describe(error) }]));
  });

  function send(results) {
    return fetch('/report', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ checks: results }),
    });
  }

  window.e2e.run(checks);
})();
