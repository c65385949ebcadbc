# Completion of the kovasto command line for bash: the options, the tables after an option that
# takes one, the stored reports' titles after --report (read from the data folder given with
# --data, or the current one), and files and folders where a file or folder is named.

_kovasto_tables="system softwre hardwre vendor types htype prnlist options filelist filespec apireps repspec"

_kovasto() {
  local cur prev words cword
  _init_completion -n = || return

  case "$prev" in
    --export | --describe | --import | --reindex)
      COMPREPLY=($(compgen -W "$_kovasto_tables" -- "$cur"))
      return
      ;;
    --data | --backup)
      _filedir -d
      return
      ;;
    --output | --import-scan)
      _filedir
      return
      ;;
    --format)
      COMPREPLY=($(compgen -W "text json" -- "$cur"))
      return
      ;;
    --totals)
      COMPREPLY=($(compgen -W "1 2 3" -- "$cur"))
      return
      ;;
    --encoding)
      COMPREPLY=($(compgen -W "UTF-8 WINDOWS-1252 LATIN1" -- "$cur"))
      return
      ;;
    --report)
      local data=. i
      for ((i = 1; i < cword; i++)); do
        [[ ${words[i]} == --data ]] && data=${words[i + 1]}
      done
      local IFS=$'\n'
      COMPREPLY=($(compgen -W "$(kovasto --data "$data" --list-reports 2>/dev/null | cut -f1)" -- "$cur"))
      COMPREPLY=("${COMPREPLY[@]// /\\ }")
      return
      ;;
    --wait | --owner | --key | --delimiter | --system | --location)
      return
      ;;
  esac
  # The file after "--import TABLE".
  if ((cword >= 3)) && [[ ${words[cword - 2]} == --import ]]; then
    _filedir
    return
  fi
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$(kovasto --help 2>/dev/null | grep -o -- '--[a-z][a-z-]*' | sort -u)" -- "$cur"))
  fi
}
complete -F _kovasto kovasto
