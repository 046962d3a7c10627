// The life of a describe block whose cases share one private desktop and each run
// a program of their own. Apart from harness.ts because it registers vitest hooks,
// and the harness also serves the benchmarks and `make run` outside vitest.
import { afterAll, afterEach, beforeAll } from 'vitest';
import { Desktop, type Program } from './harness';

/** What `desktopForCases()` gives a describe block. */
export interface DesktopForCases {
  /** The block's private desktop, started before its first case and closed after its last. */
  readonly desktop: Desktop;
  /**
   * The program the running case started. A case that ends it sets this back to undefined;
   * one still set when the case ends (a case that failed midway) is stopped then.
   */
  program: Program | undefined;
}

/**
 * Registers the hooks of a describe block whose cases run on one private desktop: the
 * desktop starts before the first case and closes after the last, and the program a case
 * leaves in `program` is stopped after it, since the next case's launch would otherwise
 * hand over to it (one instance per session bus) instead of starting.
 */
export function desktopForCases(options: Parameters<typeof Desktop.start>[0] = {}): DesktopForCases {
  let desktop: Desktop | undefined;
  const cases: DesktopForCases = {
    get desktop() {
      if (desktop === undefined) throw new Error('the desktop is there only while the cases run');
      return desktop;
    },
    program: undefined,
  };
  beforeAll(async () => {
    desktop = await Desktop.start(options);
  });
  afterEach(async () => {
    await cases.program?.stop();
    cases.program = undefined;
  });
  afterAll(async () => {
    await desktop?.close();
  });
  return cases;
}
