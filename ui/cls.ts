/** A class attribute from the names that are set: cls('tab', active && 'active'). */
export function cls(...names: (string | false | null | undefined)[]): string {
  return names.filter(Boolean).join(' ');
}
