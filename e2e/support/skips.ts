// The one kind of skip the suite runner (scripts/test.sh) lets pass: a test this
// machine cannot run, with the reason in its title. Any other skipped test fails
// the run, and with CI set these fail it too.

/** Why this machine cannot do what needs root, or '' when it runs as root. */
export const needsRoot = (what: string): string => (process.getuid?.() === 0 ? '' : `${what} needs root`);

/** `title`, marked as skipped for `why` when `why` is not ''. */
export const unlessMachineCannot = (title: string, why: string): string =>
  why ? `${title} (skipped, this machine cannot: ${why})` : title;
